// The working-hours page over the stand-in back end, as tables over the three roles: the day
// cards, the edits and their bounds, the time picker, the quick fill, the check before sending,
// one PUT then one GET, the week locked while it saves, and the save under the network faults.
#include "app/features/role_panel/presentation/role_schedule_page.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_week.h"
#include "backend/faults.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/features/role_panel/role_page_fixture.h"
#include "tests/support/write_faults.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::waitUntil;

// The page gets a stub time picker instead of a dialog. A test puts the answer in picked_ before
// it calls editTime, and the stub notes in asked_ the time the page offered. Pages are children of
// window_, and a test deletes its page before it signs in as someone else or resets the back end.
class RoleSchedulePageTest : public test::RolePageFixture {
 protected:
  // Returns once the first load has ended in either way, so the page may hold an error and no
  // ranges. The wait is an EXPECT and does not stop the test, so callers check ranges() before
  // they dereference it.
  RoleSchedulePage* open(const RolePanelDescriptor& d, qint64 profileId) {
    RoleSchedulePageDeps deps;
    // picked_ is read when the page asks, not when the page is built, so one page can get a new
    // answer for each edit.
    deps.pickTime = [this](QWidget*, QString, QTime initial) -> QCoro::Task<std::optional<QTime>> {
      asked_.append(initial);
      co_return picked_;
    };
    auto* page = new RoleSchedulePage(d, RoleRepository::create(d, http()),
                                      RoleProfile::fromJson(d, test::json(QStringLiteral(R"({"id": %1, "name": "x"})").arg(profileId).toUtf8())),
                                      std::move(deps), window_.get());
    page->resize(720, 1000);
    page->show();
    EXPECT_TRUE(waitUntil([page] { return page->ranges() || page->error(); }));
    return page;
  }
  // Keeps the log's order and mixes methods, so a page's first GET is counted too unless the test
  // clears the log or filters by method. The path is compared without regard to case.
  QList<be::LoggedRequest> timesRequests(const RolePanelDescriptor& d) const {
    QList<be::LoggedRequest> out;
    for (const auto& entry : backend().requestLog())
      if (entry.path.compare(rolePaths(d).times, Qt::CaseInsensitive) == 0) out.append(entry);
    return out;
  }
  // Writes a range as "1 09:00-13:00 x2": day, start-end, capacity. The page must have loaded,
  // since ranges() is dereferenced. The active flag is not in the text, so a test that cares about
  // it must check it separately.
  static QStringList week(const RoleSchedulePage* page) {
    QStringList out;
    for (const RoleTimeRange& r : *page->ranges())
      out.append(QStringLiteral("%1 %2-%3 x%4").arg(r.weekDayId).arg(r.start, r.end).arg(r.capacity));
    return out;
  }

  QList<QTime> asked_;
  // Empty stands for a picker closed without a choice.
  std::optional<QTime> picked_;
};

TEST_F(RoleSchedulePageTest, DayCardsShowTheSortedWeekAndTheServerOddities) {
  signInAs(QStringLiteral("coach"));
  RoleSchedulePage* coach = open(coachPanel(), 1);
  ASSERT_TRUE(coach->ranges());
  // Order is by day and then by start, which the index-based edits in the other tests rely on.
  EXPECT_EQ(week(coach), (QStringList{"1 09:00-13:00 x2", "1 15:00-19:00 x1", "3 10:00-18:00 x3", "5 08:00-12:00 x1"}));
  EXPECT_EQ(coach->dayCard(1)->badgeText(), QStringLiteral("۲ بازه"));
  EXPECT_EQ(coach->dayCard(1)->addBox()->text(), QStringLiteral("افزودن ساعت جدید"));
  EXPECT_EQ(coach->dayCard(2)->badgeText(), QStringLiteral("تعطیل"));
  EXPECT_EQ(coach->dayCard(2)->addBox()->text(), QStringLiteral("روز تعطیل است؛ افزودن ساعت"));
  EXPECT_EQ(coach->dayCard(1)->slotBoxes().first()->startBox()->shownTime(), QStringLiteral("09:00"));
  EXPECT_FALSE(coach->quickFillButton()->isVisible()) << "quick fill only for an empty week";
  EXPECT_FALSE(coach->saveButton()->isEnabled()) << "clean after a load";
  EXPECT_EQ(coach->findChildren<AppHint*>().size(), 2) << "the boarding hint too";
  delete coach;

  signInAs(QStringLiteral("groomer"));
  RoleSchedulePage* groomer = open(groomerPanel(), 1);
  ASSERT_TRUE(groomer->ranges());
  // Seconds cut, capacity 0 read as 1, the inactive flag kept, day 8 kept but on no card.
  EXPECT_EQ(week(groomer), (QStringList{"2 08:30-12:00 x1", "2 14:00-18:00 x2", "8 10:00-11:00 x1"}));
  EXPECT_FALSE(groomer->ranges()->at(1).active);
  // Three ranges were read, but day 8 has no card, so cards 1 to 7 hold two boxes, both on day 2.
  int onCards = 0;
  for (int day = 1; day <= 7; ++day) onCards += int(groomer->dayCard(day)->slotBoxes().size());
  EXPECT_EQ(onCards, 2);
  delete groomer;
}

TEST_F(RoleSchedulePageTest, EditsSortMarkChangedAndKeepTheirBounds) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    // The roles share one back end, so it starts afresh for each of them.
    backend().reset();
    signInAs(d->role == RolePanelRole::clinic ? QStringLiteral("clinic") : QLatin1String(d->noun.toLower().toLatin1()));
    // Clinic 2 starts with an empty week, so the edits are tried from nothing as well as among
    // seeded ranges.
    RoleSchedulePage* page = open(*d, d->role == RolePanelRole::clinic ? 2 : 1);
    ASSERT_TRUE(page->ranges());
    const qsizetype before = page->ranges()->size();
    page->addRange(4);
    EXPECT_TRUE(page->isDirty());
    EXPECT_TRUE(page->saveButton()->isEnabled());
    // The new range's index depends on the seed: 3 for the coach, whose days become 1, 1, 3, 4, 5;
    // 2 for the groomer, before the odd day 8; 0 for the empty clinic. The later edits reuse this
    // index, which holds because day 4 has no seeded range.
    const int added = int(std::find_if(page->ranges()->begin(), page->ranges()->end(), [](const RoleTimeRange& r) { return r.weekDayId == 4; }) -
                          page->ranges()->begin());
    EXPECT_EQ(page->ranges()->at(added).start, QStringLiteral("09:00"));
    EXPECT_EQ(page->ranges()->at(added).capacity, 1);
    // The minus waits at 1; the plus has no limit.
    RoleCapacityBox* box = page->dayCard(4)->slotBoxes().first()->capacityBox();
    EXPECT_FALSE(box->minus()->isEnabled());
    EXPECT_TRUE(box->plus()->isEnabled());
    page->setCapacity(added, 0);
    EXPECT_EQ(page->ranges()->at(added).capacity, 1) << "never below 1";
    page->setCapacity(added, 2);
    // The box is looked up again through the card, so the check does not depend on the earlier
    // pointer surviving the capacity change.
    EXPECT_TRUE(page->dayCard(4)->slotBoxes().first()->capacityBox()->minus()->isEnabled());
    // A cancelled picker changes nothing; a picked start re-sorts the day.
    page->addRange(4);
    runTask(page->load());
    EXPECT_FALSE(page->isDirty()) << "a load drops the edits";
    // After the reload the week is back to its first size. Two ranges are added to day 4, both
    // starting at 09:00, at indexes added and added + 1.
    page->addRange(4);
    page->addRange(4);
    picked_.reset();
    const QStringList shown = week(page);
    runTask(page->editTime(added, true));
    EXPECT_EQ(week(page), shown);
    picked_ = QTime(7, 15);
    // Edits the later of the two equal ranges. 07:15 is before 09:00, so it must move from added +
    // 1 to added, which the checks below read.
    runTask(page->editTime(added + 1, true));
    EXPECT_EQ(asked_.last(), QTime(9, 0)) << "the picker starts at the range's time";
    EXPECT_EQ(page->ranges()->at(added).start, QStringLiteral("07:15")) << "sorted first of its day";
    EXPECT_EQ(page->dayCard(4)->slotBoxes().first()->startBox()->shownTime(), QStringLiteral("07:15"));
    page->removeRange(added);
    // Two were added since the reload and one removed, which leaves one more than the seed.
    EXPECT_EQ(page->ranges()->size(), before + 1);
    delete page;
  }
}

TEST_F(RoleSchedulePageTest, QuickFillCheckThenOnePutAndOneGet) {
  signInAs(QStringLiteral("clinic"));
  RoleSchedulePage* page = open(clinicPanel(), 2);
  ASSERT_TRUE(page->ranges());
  EXPECT_TRUE(page->ranges()->isEmpty());
  // Shown with the page's blocks, which a loaded machine may lay out a pass later.
  EXPECT_TRUE(waitUntil([page] { return page->quickFillButton()->isVisible(); }));
  // Emits the button's signal directly, so the test needs no mouse position or finished layout.
  Q_EMIT page->quickFillButton()->pressed();
  EXPECT_EQ(page->ranges()->size(), 5);
  EXPECT_FALSE(page->quickFillButton()->isVisible());
  EXPECT_TRUE(page->isDirty());
  // An overlapping range: told, nothing sent.
  page->addRange(1);
  // Drops the requests of the first load, so what is counted from here on comes from save() alone.
  backend().clearRequestLog();
  runTask(page->save());
  EXPECT_EQ(lastToast(), QStringLiteral("در روز شنبه دو بازه روی هم افتاده‌اند."));
  EXPECT_TRUE(timesRequests(clinicPanel()).isEmpty());
  // Fixed: the second range starts when the first ends.
  picked_ = QTime(18, 0);
  // Index 1 is the second range of day 1. It stays there after its start moves to 18:00, so the
  // next edit can use the same index for the end. Ranges that merely touch at 18:00 pass the
  // overlap check.
  runTask(page->editTime(1, true));
  picked_ = QTime(20, 0);
  runTask(page->editTime(1, false));
  runTask(page->save());
  const QList<be::LoggedRequest> sent = timesRequests(clinicPanel());
  // The refused save sent nothing, so the two entries are this save's PUT and the read that
  // follows it.
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].method, "PUT");
  EXPECT_EQ(sent[1].method, "GET");
  const QJsonObject body = QJsonDocument::fromJson(sent[0].body).object();
  // QJsonObject gives its keys sorted, so this checks the exact set of keys whatever order they
  // were written in.
  EXPECT_EQ(body.keys(), (QStringList{"clinicId", "items"}));
  EXPECT_EQ(body.value("clinicId"), QJsonValue(2));
  // Five from the quick fill and the one added to day 1.
  EXPECT_EQ(body.value("items").toArray().size(), 6);
  EXPECT_EQ(body.value("items").toArray().at(1).toObject().value("startTime"), QJsonValue("18:00"));
  EXPECT_EQ(lastToast(), RoleSchedulePage::kSaved);
  EXPECT_FALSE(page->isDirty());
  EXPECT_FALSE(page->saveButton()->isEnabled());
  // Removing every range sends an empty week.
  while (!page->ranges()->isEmpty()) page->removeRange(0);
  EXPECT_TRUE(page->saveButton()->isEnabled());
  runTask(page->save());
  // The log was not cleared between the saves: 0 and 1 are the first PUT and GET, so 2 is the
  // second PUT. The value must be an empty array; a missing key would compare unequal.
  EXPECT_EQ(QJsonDocument::fromJson(timesRequests(clinicPanel()).at(2).body).object().value("items"), QJsonValue(QJsonArray()));
  delete page;
}

TEST_F(RoleSchedulePageTest, TheGroomersEditsGoBackWithItsOwnerKeyAndTheOddRange) {
  signInAs(QStringLiteral("groomer"));
  RoleSchedulePage* page = open(groomerPanel(), 1);
  ASSERT_TRUE(page->ranges());
  picked_ = QTime(9, 0);
  // The first range goes from 08:30-12:00 to 09:00-12:00. It still precedes the one at 14:00, so
  // index 0 is the same range in the next call and in the body.
  runTask(page->editTime(0, true));
  page->setCapacity(0, 3);
  runTask(page->save());
  QList<be::LoggedRequest> sent = timesRequests(groomerPanel());
  // Leaves out the GET of the first load and the one after the save.
  sent.erase(std::remove_if(sent.begin(), sent.end(), [](const be::LoggedRequest& r) { return r.method != "PUT"; }), sent.end());
  ASSERT_EQ(sent.size(), 1);
  const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
  EXPECT_EQ(body.keys(), (QStringList{"groomerId", "items"}));
  const QJsonArray items = body.value("items").toArray();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items.at(0).toObject().value("startTime"), QJsonValue("09:00"));
  EXPECT_EQ(items.at(0).toObject().value("capacity"), QJsonValue(3));
  EXPECT_EQ(items.at(1).toObject().value("active"), QJsonValue(false)) << "the flag goes back unchanged";
  EXPECT_EQ(items.at(2).toObject().value("weekDayId"), QJsonValue(8)) << "an odd day goes back too";
  EXPECT_EQ(items.at(2).toObject().value("endTime"), QJsonValue("11:00"));
  delete page;
}

TEST_F(RoleSchedulePageTest, TheWeekWaitsWhileItSaves) {
  signInAs(QStringLiteral("coach"));
  RoleSchedulePage* page = open(coachPanel(), 1);
  page->addRange(2);
  // Holds the PUT back for 400 ms, so the checks below run while the save is still under way.
  backend().addFault(be::FaultRule{.method = "PUT", .path = rolePaths(coachPanel()).times, .delayMs = 400, .afterServe = true});
  // A QCoro task starts at once and runs to its first suspension, so the page is already saving
  // when save() returns. The task is kept so that it can be finished below.
  QCoro::Task<void> saving = page->save();
  EXPECT_TRUE(page->isSaving());
  EXPECT_FALSE(page->dayCard(2)->isEnabled());
  EXPECT_TRUE(page->saveButton()->isLoading());
  const QStringList during = week(page);
  page->addRange(6);
  page->removeRange(0);
  page->quickFill();
  // An early start is ready in the stub, so an edit that got through the lock would show as a
  // changed first range.
  picked_ = QTime(6, 0);
  runTask(page->editTime(0, true));
  EXPECT_EQ(week(page), during) << "nothing changes while the save runs";
  // Lets the held save run to its end, including the read back, before the lock is checked again.
  runTask(std::move(saving));
  EXPECT_FALSE(page->isSaving());
  EXPECT_EQ(week(page), during) << "the server's week is the one sent";
  EXPECT_TRUE(page->dayCard(2)->isEnabled());
  delete page;
}

// The times PUT under the faults: one arrival (two with the renewal), the user told the truth,
// the week kept for another try when it was not stored.
TEST_F(RoleSchedulePageTest, TheSaveUnderTheNetworkFaults) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    for (test::WriteFault fault : test::kWriteFaults) {
      const std::string at = test::roleName(*d) + " fault " + std::to_string(int(fault));
      backend().reset();
      const bool acting = fault == test::WriteFault::ActingForbidden;
      // The acting fault needs an admin who has entered a provider; the others run under the
      // role's own account.
      signInAs(acting ? QStringLiteral("admin") : QLatin1String(d->noun.toLower().toLatin1()));
      if (acting) acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 201}}));
      // The toasts outlive a page, so an old one could otherwise pass for this save's message.
      host_->toasts.clear();
      RoleSchedulePage* page = open(*d, 1);
      // Some pairs of role and account may not load a week at all. Such a pair is skipped, but the
      // acting state must still be left, or it would carry over into the next round.
      if (!page->ranges()) {
        acting_.exit();
        delete page;
        continue;
      }
      page->addRange(6);
      const QStringList edited = week(page);
      // Added after the page has loaded, so the fault meets the save and not the set-up.
      test::addWriteFault(backend(), fault, QStringLiteral("PUT"), rolePaths(*d).times);
      runTask(page->save());
      int puts = 0;
      for (const auto& r : timesRequests(*d)) puts += r.method == "PUT";
      acting_.exit();
      // In these two cases the server holds the week. With StoredThenLost one PUT arrives and its
      // answer is lost, yet the user must be told it was saved; with Renewal the PUT arrives
      // twice. In the other cases the page must stay dirty and show some other message.
      const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      EXPECT_EQ(puts, fault == test::WriteFault::Renewal ? 2 : 1) << at;
      EXPECT_EQ(lastToast() == RoleSchedulePage::kSaved, stored) << at << " " << lastToast().toStdString();
      EXPECT_FALSE(lastToast().isEmpty()) << at;
      EXPECT_EQ(week(page), edited) << at << ": the edits stay, or are what the server holds";
      EXPECT_EQ(page->isDirty(), !stored) << at;
      EXPECT_FALSE(page->isSaving()) << at;
      delete page;
    }
  }
}

}  // namespace
}  // namespace brivel
