// The codes page and its create sheet over the stand-in back end: the page's states, a centre
// left mid-load, one request per code, the scope labels, the sheet's dates and submit, the five
// loaders, and every write under the network faults with the user told what the server holds.
#include "app/features/rebates/presentation/pages/venue_rebates_page.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTest>
#include <QTimeZone>

#include "app/core/network/api_failure.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/rebates/presentation/pages/rebate_pages.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "backend/faults.h"
#include "backend/routes/routes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::waitUntil;

// A loader that answers with a given list. The captured copy lives in the lambda object and not in
// the coroutine, so the loader must stay alive while its task runs.
RebateCentresLoader fixed(QList<RebateCenter> centres) {
  return [centres]() -> QCoro::Task<QList<RebateCenter>> { co_return centres; };
}

class VenueRebatesPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    test::DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(720, 1000);
    window_->show();
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
  }
  // The window goes first and takes any page still parented to it along, while the overlay host
  // and the client those pages were given still exist; the base fixture comes last.
  void TearDown() override {
    window_.reset();
    host_.reset();
    test::DioClientFixture::TearDown();
  }
  // Returns once the first load has ended in codes or in an error, so tests can look at the page
  // straight away. The page belongs to the window, but the tests delete it themselves when done.
  // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
  VenueRebatesPage* open(RebateTarget target, RebateCentresLoader loader) {
    auto* page = new VenueRebatesPage(target, std::move(loader), &http(), &clock_, window_.get());
    page->resize(720, 1000);
    page->show();
    EXPECT_TRUE(waitUntil([page] { return page->model()->codes() || page->model()->error(); }));
    return page;
  }
  // Compares the whole path without its letter case, so a request to a code's own path or its
  // Active path is not counted for the collection.
  int arrivals(const char* method, const QString& path) const {
    int n = 0;
    for (const auto& entry : backend().requestLog()) n += entry.method == method && entry.path.compare(path, Qt::CaseInsensitive) == 0;
    return n;
  }
  // Empty when no toast was shown, when the last one is gone, or when it is not an AppToast; the
  // fault test reads empty as "nothing was told".
  QString lastToast() const {
    auto* toast = host_->toasts.isEmpty() ? nullptr : qobject_cast<AppToast*>(host_->toasts.last().data());
    return toast ? toast->message() : QString();
  }
  // The pointer leads into the list the model holds, so it is looked up again after each write and
  // copied where a record must outlast one. The codes must be loaded before the call; an unknown
  // value gives null.
  const VenueRebate* code(VenueRebatesPage* page, const QString& value) const {
    for (const VenueRebate& c : *page->model()->codes())
      if (c.codeValue == value) return &c;
    return nullptr;
  }
  // Looks in the top overlay layer alone, so null means that no layer is open or that something
  // else lies on top.
  VenueRebateCreateSheet* sheet() const {
    QWidget* top = host_->topContent();
    return top ? top->findChild<VenueRebateCreateSheet*>() : nullptr;
  }

  test::ManualClock clock_{QDateTime(QDate(2026, 12, 19), QTime(22, 0), QTimeZone::utc())};
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
};

// Walks one page after another through the states: loaded, loaded but empty, no centre, refused
// listing, failed centre loader. The last two leave an error and a retry button, while the two
// empty states share a widget and differ in their title.
TEST_F(VenueRebatesPageTest, StatesCodesEmptyNoCentreAndFailure) {
  signInAs(QStringLiteral("pansion"));
  VenueRebatesPage* page = open(RebateTarget::pansion, pansionRebateCentres(&http()));
  ASSERT_TRUE(page->model()->codes());
  EXPECT_EQ(page->model()->codes()->size(), 250);
  EXPECT_TRUE(page->findChild<AppPickerField*>(QStringLiteral("rebateCentre"))) << "two centres: a picker";
  EXPECT_TRUE(page->findChild<AppButton*>(QStringLiteral("rebateCreate")));
  // Cards are named after the code's id. Code 3 is funded by the platform, so its card carries the
  // read-only mark and offers neither switch nor delete.
  auto* platform = page->findChild<QWidget*>(QStringLiteral("rebateCard:3"));
  ASSERT_TRUE(platform);
  EXPECT_TRUE(platform->findChild<QWidget*>(QStringLiteral("rebateReadOnly")));
  EXPECT_FALSE(platform->findChild<QWidget*>(QStringLiteral("rebateSwitch")));
  EXPECT_FALSE(platform->findChild<QWidget*>(QStringLiteral("rebateDelete")));
  delete page;

  signInAs(QStringLiteral("school"));
  page = open(RebateTarget::school, fixed({{3, QStringLiteral("مدرسه سه")}}));
  EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("rebateCentreName"))) << "one centre: its name as text";
  auto* empty = page->findChild<AppEmptyState*>(QStringLiteral("rebateEmpty"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->title(), QStringLiteral("هنوز کد تخفیفی ندارید"));
  delete page;

  page = open(RebateTarget::clinic, fixed({}));
  empty = page->findChild<AppEmptyState*>(QStringLiteral("rebateEmpty"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->title(), QStringLiteral("مرکزی برای ساخت کد تخفیف پیدا نشد"));
  // Without a centre there is nothing to make a code for, so the button is absent.
  EXPECT_FALSE(page->findChild<AppButton*>(QStringLiteral("rebateCreate")));
  delete page;

  // A refused page is an error with its retry, never "no codes yet".
  signInAs(QStringLiteral("pansion"));
  backend().addFault(be::FaultRule::jsonBody("GET", QStringLiteral("/api/Provider/Rebate/Pansion/1"), 200, QJsonObject{{"isSuccess", false}}));
  page = open(RebateTarget::pansion, fixed({{1, QStringLiteral("آرامش")}}));
  EXPECT_FALSE(page->model()->codes());
  auto* failed = page->findChild<AppEmptyState*>(QStringLiteral("rebateFailed"));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->title(), VenueRebateRepository::kFailed);
  // The fault has been used up by the first load, so this retry reaches the ordinary listing and
  // the error must go away with it.
  Q_EMIT page->findChild<AppButton*>(QStringLiteral("rebateRetry"))->pressed();
  ASSERT_TRUE(waitUntil([page] { return page->model()->codes().has_value(); }));
  EXPECT_FALSE(page->model()->error());
  delete page;

  const RebateCentresLoader failing = []() -> QCoro::Task<QList<RebateCenter>> {
    throw StateError(QStringLiteral("فهرست مراکز خوانده نشد."));
    // Never reached, but the co_return makes the lambda a coroutine. Without it the exception
    // would leave the loader call itself and not come out of the awaited task.
    co_return QList<RebateCenter>();
  };
  page = open(RebateTarget::pansion, failing);
  EXPECT_EQ(page->model()->error().value_or(QString()), QStringLiteral("فهرست مراکز خوانده نشد."));
  EXPECT_TRUE(page->findChild<AppButton*>(QStringLiteral("rebateRetry")));
  delete page;
}

TEST_F(VenueRebatesPageTest, ACentreLeftMidLoadNeverShows) {
  signInAs(QStringLiteral("pansion"));
  VenueRebatesPage* page = open(RebateTarget::pansion, fixed({{1, QStringLiteral("یک")}, {2, QStringLiteral("دو")}}));
  be::FaultRule slow;
  slow.method = QStringLiteral("GET");
  slow.path = QStringLiteral("/api/Provider/Rebate/Pansion/1");
  // Centre 1's answer is held for 600 ms, long enough to choose the other centre and see it loaded
  // first.
  slow.delayMs = 600;
  slow.afterServe = true;
  backend().addFault(slow);
  VenueRebatesModel* model = page->model();
  model->load();
  // Gives the request for centre 1 time to leave before the choice changes.
  QTest::qWait(50);
  model->selectCentre({2, QStringLiteral("دو")});
  // This wait works because the former codes are gone after the switch; if they were kept, it
  // would end at once and the size below would be 250.
  ASSERT_TRUE(waitUntil([model] { return model->codes().has_value(); }));
  EXPECT_EQ(model->codes()->size(), 2);
  // Longer than the 600 ms delay, so the late answer has come in by the time the codes are checked
  // again.
  QTest::qWait(900);
  EXPECT_EQ(model->codes()->size(), 2) << "the first centre's late answer is dropped";
  EXPECT_EQ(model->selected()->id, 2);
  delete page;
}

TEST_F(VenueRebatesPageTest, TwoQuickTapsSendOneRequestAndScopeLabels) {
  signInAs(QStringLiteral("pansion"));
  VenueRebatesPage* page = open(RebateTarget::pansion, fixed({{1, QStringLiteral("یک")}}));
  VenueRebatesModel* model = page->model();
  // A code without a scope is labelled as the whole centre, and a scope found among the options
  // takes the option's name. One that is no longer there is shown as a deleted target with its id,
  // "#99", or with a bare "#" when there is no id to show.
  const struct {
    const char* code;
    const char* label;
  } labels[] = {{"winter20", "همه‌ی خدمات مرکز"}, {"vip10", "اتاق ویژه"}, {"daycare15", "مهد روزانه"}, {"nowruz150", "اقامت شبانه"},
                {"special7", "آموزش رفتاری"},   {"oldroom", "هدف حذف‌شده #99"}, {"newtype", "هدف حذف‌شده #"}};
  for (const auto& l : labels) {
    const VenueRebate* c = code(page, QLatin1String(l.code));
    ASSERT_TRUE(c) << l.code;
    EXPECT_EQ(model->scopeLabel(*c), QString::fromUtf8(l.label)) << l.code;
  }

  // A copy, because the list it comes from changes when the write is done.
  const VenueRebate winter = *code(page, QStringLiteral("winter20"));
  const QString path = QStringLiteral("/api/Provider/Rebate/Pansion/1/%1/Active").arg(winter.id);
  be::FaultRule slow;
  slow.method = QStringLiteral("PUT");
  slow.path = path;
  // Keeps the first request under way while the second tap arrives.
  slow.delayMs = 300;
  slow.afterServe = true;
  backend().addFault(slow);
  QCoro::Task<void> first = model->setActive(winter, false);
  // QCoro tasks start when called, so the first call has already marked the code as busy and this
  // one finds the mark.
  QCoro::Task<void> second = model->setActive(winter, false);
  EXPECT_TRUE(model->isBusy(winter.id));
  auto* card = page->findChild<QWidget*>(QStringLiteral("rebateCard:%1").arg(winter.id));
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->findChild<QWidget*>(QStringLiteral("rebateBusy")));
  // The second task is finished first: it has nothing to send and must end without help from the
  // first.
  runTask(std::move(second));
  runTask(std::move(first));
  EXPECT_EQ(arrivals("PUT", path), 1);
  EXPECT_FALSE(model->isBusy(winter.id));
  // Looked up again, as the copy above still says active.
  EXPECT_FALSE(code(page, QStringLiteral("winter20"))->active);

  // Declining the confirmation sends nothing.
  backend().clearRequestLog();
  // The task waits on the question, so it is kept and completed after the answer has been given.
  QCoro::Task<void> asked = page->confirmDelete(winter);
  ASSERT_TRUE(waitUntil([this] { return host_->layerCount() == 1; }));
  host_->answer(false);
  runTask(std::move(asked));
  EXPECT_EQ(arrivals("DELETE", QStringLiteral("/api/Provider/Rebate/Pansion/1/%1").arg(winter.id)), 0);
  delete page;
}

TEST_F(VenueRebatesPageTest, SheetDatesChipsAndSubmit) {
  QList<VenueRebateDraft> submitted;
  // Stands for the write: it records the draft and returns without throwing, which the sheet takes
  // as success. It refers to the list above, which all sheets here share, so the counts add up
  // over them.
  VenueRebateCreateSheet::Submit submit = [&submitted](VenueRebateDraft d) -> QCoro::Task<void> {
    submitted.append(d);
    co_return;
  };
  // 22:00 UTC is already the next day in Tehran.
  VenueRebateCreateSheet only({RebateScopeOption::wholeCentreOption()}, submit, &clock_);
  EXPECT_EQ(only.today(), QDate(2026, 12, 20));
  EXPECT_EQ(only.start(), QDate(2026, 12, 20));
  // The end starts 30 days after the start: 11 days to 31 December and 19 more.
  EXPECT_EQ(only.end(), QDate(2027, 1, 19));
  EXPECT_TRUE(only.scopeChips().isEmpty()) << "only the fixed option: no chips";
  only.pickedStart(QDate(2027, 2, 1));
  EXPECT_EQ(only.end(), QDate(2027, 2, 1)) << "an end before the new start moves along";
  only.pickedStart(QDate(2027, 1, 5));
  EXPECT_EQ(only.end(), QDate(2027, 2, 1)) << "an end after it stays";
  // The same day as the start, a one-day code that must pass the sheet's check.
  only.pickedEnd(QDate(2027, 1, 5));

  only.nameField()->setText(QStringLiteral("تخفیف"));
  // Blanks inside the code are removed as well as those around it, giving "autumn".
  only.codeField()->setText(QStringLiteral(" au tu mn "));
  // Persian digits are read as numbers: this gives 15, and the total below gives 20.
  only.amountField()->setText(QStringLiteral("۱۵"));
  only.totalField()->setText(QStringLiteral("۲۰"));
  runTask(only.submit());
  ASSERT_EQ(submitted.size(), 1);
  EXPECT_EQ(submitted[0].code, QStringLiteral("autumn"));
  EXPECT_EQ(submitted[0].priceValue, 15);
  EXPECT_EQ(submitted[0].useCount, 20);
  // The per-user field was not touched, so this is its starting value.
  EXPECT_EQ(submitted[0].maxUsePerUser, 1);
  EXPECT_EQ(submitted[0].start, submitted[0].end);
  EXPECT_FALSE(submitted[0].scopeType);

  // A broken rule is shown in the sheet and nothing is handed on.
  VenueRebateCreateSheet fixedSheet({RebateScopeOption::wholeCentreOption()}, submit, &clock_);
  fixedSheet.nameField()->setText(QStringLiteral("تخفیف"));
  fixedSheet.codeField()->setText(QStringLiteral("fixed"));
  fixedSheet.amountField()->setText(QStringLiteral("۵۰۰۰"));
  // One below the limit of 5000 + 1000; the 6000 typed later is the first minimum that passes.
  fixedSheet.minimumField()->setText(QStringLiteral("5999"));
  // Switched after the amount was typed, so the check further down can tell whether the text
  // survives the change.
  fixedSheet.setPriceRebate(true);
  EXPECT_EQ(fixedSheet.amountLabel()->text(), QStringLiteral("مبلغ تخفیف (تومان)"));
  runTask(fixedSheet.submit());
  EXPECT_EQ(submitted.size(), 1);
  EXPECT_EQ(fixedSheet.error().value_or(QString()), QStringLiteral("حداقل رزرو برای تخفیف مبلغی باید دست‌کم مبلغ تخفیف + ۱٬۰۰۰ تومان باشد."));
  EXPECT_EQ(parseAmount(fixedSheet.amountField()->text()), 5000) << "switching the mode keeps the amount";
  fixedSheet.minimumField()->setText(QStringLiteral("6000"));
  runTask(fixedSheet.submit());
  ASSERT_EQ(submitted.size(), 2);
  EXPECT_EQ(submitted[1].minCartPrice, 6000);

  // Chips follow the order of the options, so the chip at index 2 must put type 1 and id 11 into
  // the draft.
  QList<RebateScopeOption> options{RebateScopeOption::wholeCentreOption(), {3, std::nullopt, QStringLiteral("مهد روزانه"), false},
                                   {1, 11, QStringLiteral("اتاق ویژه"), false}};
  VenueRebateCreateSheet scoped(options, submit, &clock_);
  ASSERT_EQ(scoped.scopeChips().size(), 3);
  EXPECT_TRUE(scoped.scopeChips()[0]->isSelected());
  Q_EMIT scoped.scopeChips()[2]->tapped();
  EXPECT_EQ(scoped.scopeIndex(), 2);
  EXPECT_EQ(scoped.draft().scopeType, 1);
  EXPECT_EQ(scoped.draft().scopeId, 11);

  // The codes are drawn at random, so several are made to give a stray symbol or a wrong length
  // more chances to show.
  for (int i = 0; i < 20; ++i) {
    const QString generated = VenueRebateCreateSheet::generateCode();
    ASSERT_EQ(generated.size(), 8);
    for (QChar ch : generated) EXPECT_TRUE(VenueRebateCreateSheet::kSymbols.contains(ch)) << generated.toStdString();
  }
}

// A missing id and an id of 0 both mean no centre, while a missing name still gives a centre, with
// an empty name.
TEST_F(VenueRebatesPageTest, TheFiveLoaders) {
  EXPECT_TRUE(rebateOne(std::nullopt, QStringLiteral("x")).isEmpty());
  EXPECT_TRUE(rebateOne(0, QStringLiteral("x")).isEmpty());
  ASSERT_EQ(rebateOne(5, std::nullopt).size(), 1);
  EXPECT_TRUE(rebateOne(5, std::nullopt)[0].name.isEmpty());

  signInAs(QStringLiteral("pansion"));
  // The loader is a temporary that lives until the whole statement ends, which covers the run of
  // its task.
  QList<RebateCenter> centres = runTask(pansionRebateCentres(&http())());
  ASSERT_GE(centres.size(), 2);
  EXPECT_EQ(centres[0].id, 1);
  signInAs(QStringLiteral("school"));
  centres = runTask(schoolRebateCentres(&http())());
  ASSERT_GE(centres.size(), 3);
  EXPECT_EQ(centres[0].id, 1);

  // The last row asks for the clinic panel with an account that has no clinic: the loader must
  // give an empty list and not throw.
  const struct {
    const RolePanelDescriptor* d;
    const char* account;
    int centres;
  } sessions[] = {{&clinicPanel(), "clinic", 1}, {&coachPanel(), "coach", 1}, {&groomerPanel(), "groomer", 1}, {&clinicPanel(), "pansion", 0}};
  for (const auto& s : sessions) {
    signInAs(QLatin1String(s.account));
    // A fresh session for each account, so no profile of the one before is carried over.
    RolePanelSession session(*s.d, RoleSessionServices{&http(), tokens_.get(), &acting_});
    const QList<RebateCenter> found = runTask(sessionRebateCentres(session)());
    EXPECT_EQ(found.size(), s.centres) << s.account;
    if (!found.isEmpty()) EXPECT_EQ(found[0].id, session.profile()->id) << s.account;
  }
}

TEST_F(VenueRebatesPageTest, ASessionPageFollowsTheShownProfile) {
  signInAs(QStringLiteral("clinic"));
  RolePanelSession session(clinicPanel(), RoleSessionServices{&http(), tokens_.get(), &acting_});
  auto* page = new VenueRebatesPage(RebateTarget::clinic, sessionRebateCentres(session), &http(), &clock_, window_.get());
  followRebateSession(page, session);
  ASSERT_TRUE(waitUntil([page] { return page->model()->codes().has_value(); }));
  ASSERT_TRUE(session.profile());
  EXPECT_EQ(page->model()->selected()->id, session.profile()->id);
  ASSERT_GE(session.profiles().size(), 2);
  // Picks the profile that is not shown: the second if the first is on screen, otherwise the
  // first. It is a copy, so it does not depend on the session's list while the selection changes.
  const RoleProfile other = session.profiles().at(session.profiles().first().id == session.profile()->id ? 1 : 0);
  session.select(other);
  // Waits for the new centre and its codes together; the centre is tested for presence first
  // because its id is read in the same condition.
  ASSERT_TRUE(waitUntil([&] { return page->model()->selected() && page->model()->selected()->id == other.id && page->model()->codes(); }));
  // The page's loader and its link to the session were made from this local session, so the page
  // is deleted before the session is destroyed at the end of the test.
  delete page;
}

TEST_F(VenueRebatesPageTest, WritesUnderFaultsTellWhatTheServerHolds) {
  const QString base = QStringLiteral("/api/Provider/Rebate/Clinic/1");
  const RebateCentresLoader clinic = fixed({{1, QStringLiteral("کلینیک مهر")}});
  for (test::WriteFault fault : test::kWriteFaults) {
    const std::string at = "fault " + std::to_string(int(fault));
    const bool acting = fault == test::WriteFault::ActingForbidden;
    // Whether the server holds the write in the end. A write that was stored but whose answer was
    // lost counts as done, just like one that got through after a renewal, so the user must see
    // success for both.
    const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    // A renewal reaches the server twice, the first try and its repeat; every other fault must not
    // lead to a second request.
    const int sent = fault == test::WriteFault::Renewal ? 2 : 1;
    // Runs before each write, so create, switch and delete all start from the same data, account
    // and empty toast list. In the acting case an admin is given a membership first and then
    // enters a provider; the other faults run as the clinic itself.
    const auto prepare = [&] {
      backend().reset();
      if (acting) {
        signInAs(QStringLiteral("admin"));
        QString error;
        ASSERT_TRUE(be::setMembership(backend().state(), QJsonObject{{"account", "admin"}, {"providerUserId", 9001}, {"permissions", QJsonArray{"Clinic.Profile.Manage"}}},
                                      &error));
        acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 201}}));
      } else {
        signInAs(QStringLiteral("clinic"));
      }
      host_->toasts.clear();
    };

    // Create: the sheet stays open with what was typed unless the code is held.
    prepare();
    VenueRebatesPage* page = open(RebateTarget::clinic, clinic);
    ASSERT_TRUE(page->model()->codes()) << at;
    // The task stays open as long as the sheet does and is finished below, either by the stored
    // code or by dismissing the sheet.
    QCoro::Task<bool> shown = page->openCreate();
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; })) << at;
    VenueRebateCreateSheet* form = sheet();
    form->nameField()->setText(QStringLiteral("آزمایش"));
    form->codeField()->setText(QStringLiteral("fault%1").arg(int(fault)));
    form->amountField()->setText(QStringLiteral("12"));
    // Added after the page has loaded and bound to POST, so it meets the write and not the
    // listing.
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), base);
    runTask(form->submit());
    EXPECT_EQ(arrivals("POST", base), sent) << at;
    if (stored) {
      // Nothing closes the sheet from here: the task can end only because the sheet closed itself.
      runTask(std::move(shown));
      EXPECT_EQ(host_->layerCount(), 0) << at;
      EXPECT_EQ(lastToast(), QStringLiteral("کد تخفیف ساخته شد.")) << at;
      EXPECT_TRUE(code(page, QStringLiteral("fault%1").arg(int(fault)))) << at;
    } else {
      ASSERT_TRUE(sheet()) << at << ": the sheet stays";
      EXPECT_TRUE(form->error()) << at;
      EXPECT_FALSE(form->isSaving()) << at;
      EXPECT_EQ(form->nameField()->text(), QStringLiteral("آزمایش")) << at;
      EXPECT_EQ(form->amountField()->text(), QStringLiteral("12")) << at;
      // The sheet does not close after a failure, so it is dismissed by hand to let the waiting
      // task end.
      host_->dismissTop();
      runTask(std::move(shown));
    }
    delete page;

    // Switch and delete of the clinic's first code.
    for (const bool deleting : {false, true}) {
      prepare();
      page = open(RebateTarget::clinic, clinic);
      const VenueRebate target = *code(page, QStringLiteral("vaccine10"));
      // Deleting goes to the code's own path, switching to the Active path below it.
      const QString path = base + QStringLiteral("/%1").arg(target.id) + (deleting ? QString() : QStringLiteral("/Active"));
      const char* method = deleting ? "DELETE" : "PUT";
      test::addWriteFault(backend(), fault, QLatin1String(method), path);
      runTask(deleting ? page->model()->remove(target) : page->model()->setActive(target, false));
      EXPECT_EQ(arrivals(method, path), sent) << at << (deleting ? " delete" : " switch");
      // Read from the model after the write, so it shows what the page would tell the user.
      const VenueRebate* after = code(page, QStringLiteral("vaccine10"));
      // A deleted code must be gone; a switched one must still be there and be inactive, so a code
      // that vanished during a switch does not count as changed.
      const bool changed = deleting ? after == nullptr : (after && !after->active);
      EXPECT_EQ(changed, stored) << at << (deleting ? " delete" : " switch");
      // A toast appears exactly when the write was not stored, so a lost answer to a stored write
      // must not raise a false alarm.
      EXPECT_EQ(!lastToast().isEmpty(), !stored) << at << ": a failure is told";
      delete page;
    }
    // The acting state belongs to the fixture and would otherwise last into the next fault.
    if (acting) acting_.exit();
  }
}

TEST_F(VenueRebatesPageTest, ALostCreateWhoseReadBackFailsIsReadBeforeTheNextPress) {
  const QString base = QStringLiteral("/api/Provider/Rebate/Clinic/1");
  signInAs(QStringLiteral("clinic"));
  VenueRebatesPage* page = open(RebateTarget::clinic, fixed({{1, QStringLiteral("کلینیک مهر")}}));
  QCoro::Task<bool> shown = page->openCreate();
  ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
  VenueRebateCreateSheet* form = sheet();
  form->nameField()->setText(QStringLiteral("دوباره"));
  form->codeField()->setText(QStringLiteral("Again1"));
  form->amountField()->setText(QStringLiteral("10"));
  // Stored, the answer lost, and the read-back lost too.
  test::addWriteFault(backend(), test::WriteFault::StoredThenLost, QStringLiteral("POST"), base);
  // Every try of the read-back (the client retries a read whose connection dropped).
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = base, .times = 20, .drop = true});
  runTask(form->submit());
  // Lets the read before the second press get through.
  backend().clearFaults();
  // The sheet can claim neither success nor failure here, so it says that the outcome is unknown
  // and stays open.
  EXPECT_EQ(form->error().value_or(QString()), kWriteOutcomeUnknown);
  ASSERT_TRUE(sheet());
  // The second press reads first, finds the code and sends nothing more.
  runTask(form->submit());
  runTask(std::move(shown));
  // Counted over both presses: a second POST would mean that the sheet wrote again without looking
  // first.
  EXPECT_EQ(arrivals("POST", base), 1);
  EXPECT_EQ(host_->layerCount(), 0);
  EXPECT_TRUE(code(page, QStringLiteral("Again1")));
  delete page;
}

}  // namespace
}  // namespace brivel
