// The services page over the stand-in back end, as tables over the three roles: its states, the
// cards and the addable entries, the busy rules, the delete question, the wizard's locations,
// only the newest load, and every switch and delete under the network faults.
#include "app/features/role_panel/presentation/role_services_page.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_service_list.h"
#include "backend/envelope.h"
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

// Venue 1 of each role: a service awaiting approval with a note, one without packages, an
// inactive package, and (clinic, trainer) an online-only service.
struct ServicesCase {
  const RolePanelDescriptor* d;
  const char* owner;
  qint64 awaiting;   // not approved, with "activationValue"
  qint64 bare;       // no packages
  qint64 online;     // online-only; 0: none
  qint64 withOff;    // holds an inactive package
};
// The ids have to match the services the back end holds after reset(). One service may fill two
// parts: 9861 is both the coach's online-only service and the one with an inactive package, and
// 9821 is both the groomer's awaiting service and its one with an inactive package. The groomer's
// 0 skips the online card's check.
const ServicesCase kCases[] = {{&clinicPanel(), "clinic", 9852, 9851, 9802, 501},
                               {&coachPanel(), "coach", 9863, 9862, 9861, 9861},
                               {&groomerPanel(), "groomer", 9821, 9871, 0, 9821}};

// Opens the page with its two ways out, the wizard and navigation, replaced by recorders, so a
// test reads the locations the page asked for without leaving it.
class RoleServicesPageTest : public test::RolePageFixture {
 protected:
  // The id in the profile decides whose services are loaded. With `wait` the call returns once the
  // model holds either a list or an error, so callers still have to check services(); without it
  // the call returns while the first load runs, which is how the spinner can be seen.
  RoleServicesPage* open(const RolePanelDescriptor& d, qint64 profileId = 1, bool wait = true) {
    RoleServicesPageDeps deps;
    // There is no co_await before the co_return, so the task is already finished when the page
    // gets it. wizardSaves_ is read at the call, so a test sets it before the wizard opens.
    deps.openWizard = [this](QString location) -> QCoro::Task<bool> {
      wizards_.append(location);
      co_return wizardSaves_;
    };
    deps.go = [this](QString location) { went_.append(location); };
    const RoleProfile profile = RoleProfile::fromJson(d, QJsonObject{{"id", profileId}, {"name", "x"}});
    auto* page = new RoleServicesPage(d, RoleRepository::create(d, http()), profile, std::move(deps), window_.get());
    page->resize(720, 1000);
    page->show();
    // EXPECT and not ASSERT, because a gtest ASSERT can stand only in a function that returns
    // void.
    if (wait) EXPECT_TRUE(waitUntil([page] { return page->model().services() || page->model().error(); }));
    return page;
  }
  // The pointer goes into the model's own list, so it must not be kept across a load; a test that
  // needs the service after a write copies it first. Null means no list or no such id, and the
  // delete checks read it as "gone".
  static const RoleService* service(RoleServicesPage* page, qint64 id) {
    if (!page->model().services()) return nullptr;
    for (const RoleService& s : *page->model().services())
      if (s.id == id) return &s;
    return nullptr;
  }
  static int indexOf(RoleServicesPage* page, qint64 id) {
    const QList<RoleService>& all = *page->model().services();
    for (int i = 0; i < all.size(); ++i)
      if (all[i].id == id) return i;
    return -1;
  }
  // The card of service `id`, scrolled into view.
  static RoleServiceCard* card(RoleServicesPage* page, qint64 id) {
    const int index = indexOf(page, id);
    if (index < 0 || !page->grid()) return nullptr;
    waitUntil([&] { return page->cardAt(index) != nullptr; }, std::chrono::milliseconds(300));
    if (!page->cardAt(index)) {
      // Below the fold: scroll the page until the grid builds it.
      auto* area = page->findChild<QScrollArea*>();
      // Steps of 400 are less than the page's height of 1000, and processEvents lets the grid
      // build the cards at each stop. A scroll bar clamps values past its end, so for a card that
      // never appears the limit of 200000 ends the loop after 500 stops.
      for (int y = 0; area && !page->cardAt(index) && y < 200000; y += 400) {
        area->verticalScrollBar()->setValue(y);
        QCoreApplication::processEvents();
      }
    }
    return page->cardAt(index);
  }

  QStringList wizards_;
  QStringList went_;
  // What the next opened wizard reports back: true stands for a save, after which the page reloads
  // its list, false for leaving without one.
  bool wizardSaves_ = false;
};

TEST_F(RoleServicesPageTest, CardsNotesBadgesAndAddableEntriesPerRole) {
  for (const ServicesCase& c : kCases) {
    SCOPED_TRACE(test::roleName(*c.d));
    backend().reset();
    signInAs(QLatin1String(c.owner));
    RoleServicesPage* page = open(*c.d);
    ASSERT_TRUE(page->model().services());
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("servicesAwaitingNote")));
    // The awaiting service shows its note; an approved one never does.
    RoleServiceCard* awaiting = card(page, c.awaiting);
    ASSERT_TRUE(awaiting);
    EXPECT_TRUE(awaiting->texts().contains(QStringLiteral("در انتظار تأیید")));
    EXPECT_TRUE(awaiting->findChild<QWidget*>(QStringLiteral("roleServiceNote")));
    RoleServiceCard* bare = card(page, c.bare);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->findChild<QWidget*>(QStringLiteral("roleServiceNoPackages")));
    EXPECT_FALSE(bare->findChild<QWidget*>(QStringLiteral("roleServiceNote"))) << "approved: no note";
    EXPECT_TRUE(bare->packageBoxes().isEmpty());
    if (c.online) {
      RoleServiceCard* online = card(page, c.online);
      ASSERT_TRUE(online);
      EXPECT_TRUE(online->findChild<QWidget*>(QStringLiteral("roleServiceOnline")));
    }
    EXPECT_FALSE(awaiting->findChild<QWidget*>(QStringLiteral("roleServiceOnline")));
    // An inactive package is drawn dimmed, its switch usable.
    RoleServiceCard* withOff = card(page, c.withOff);
    ASSERT_TRUE(withOff);
    const RoleService* s = service(page, c.withOff);
    bool sawOff = false;
    for (int i = 0; i < s->packages.size(); ++i) {
      // Box i belongs to package i: the boxes have to keep the order of the service's packages,
      // and QList::at() needs as many boxes as packages.
      RolePackageBox* box = withOff->packageBoxes().at(i);
      EXPECT_EQ(box->shownOpacity(), s->packages[i].active ? 1.0 : 0.6);
      EXPECT_TRUE(box->control()->isEnabled());
      sawOff = sawOff || !s->packages[i].active;
    }
    // Without this, the loop would also pass on a service whose packages are all active and say
    // nothing about the dimmed 0.6.
    EXPECT_TRUE(sawOff);
    // Addable: available, unused, from the role's catalogue.
    ASSERT_FALSE(page->model().addable().isEmpty());
    QSet<qint64> used;
    for (const RoleService& each : *page->model().services()) used.insert(each.assistanceId);
    for (const RoleCatalogItem& item : page->model().addable()) {
      EXPECT_TRUE(item.available) << item.id;
      EXPECT_FALSE(used.contains(item.id)) << item.id;
    }
    EXPECT_EQ(page->findChildren<AppListRow*>().size(), page->model().addable().size());
    // The online button only where the role has online consultation, and it replaces the location.
    auto* onlineAdd = page->findChild<AppButton*>(QStringLiteral("roleServiceOnlineAdd"));
    EXPECT_EQ(onlineAdd != nullptr, c.d->onlineConsultation);
    if (onlineAdd) {
      Q_EMIT onlineAdd->pressed();
      EXPECT_EQ(went_.value(0), c.d->root + QStringLiteral("/online"));
      went_.clear();
    }
    delete page;
  }
}

TEST_F(RoleServicesPageTest, SpinnerErrorRetryEmptyAndAFailedReloadKeepsTheList) {
  for (const ServicesCase& c : kCases) {
    SCOPED_TRACE(test::roleName(*c.d));
    backend().reset();
    signInAs(QLatin1String(c.owner));
    const QString path = rolePaths(*c.d).service;
    // The 100 ms delay keeps the first read open long enough to find the spinner. The rule answers
    // a single request: the retry below succeeds without the rule being removed.
    backend().addFault(be::FaultRule{.method = "GET", .path = path, .status = 500, .body = QByteArray("{}"), .delayMs = 100});
    RoleServicesPage* page = open(*c.d, 1, false);
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("servicesLoading")));
    ASSERT_TRUE(waitUntil([page] { return page->model().error().has_value(); }));
    EXPECT_FALSE(page->model().error()->isEmpty());
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("servicesError")));
    auto* retry = page->findChild<AppButton*>(QStringLiteral("servicesRetry"));
    ASSERT_TRUE(retry);
    Q_EMIT retry->pressed();
    ASSERT_TRUE(waitUntil([page] { return page->model().services().has_value(); }));
    const qsizetype shown = page->model().services()->size();
    // A failed reload keeps the cards; its failure is kept, not shown.
    backend().addFault(be::FaultRule{.method = "GET", .path = path, .status = 500, .body = QByteArray("{}")});
    runTask(page->model().load());
    EXPECT_EQ(page->model().services()->size(), shown);
    EXPECT_TRUE(page->model().error());
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("servicesGrid")));
    // A failing catalogue hides the addable entries only.
    backend().addFault(be::FaultRule{.method = "GET", .path = "/api/Assistance", .status = 500, .body = QByteArray("{}")});
    runTask(page->model().load());
    EXPECT_TRUE(page->model().addable().isEmpty());
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("servicesAddableHeader")));
    EXPECT_EQ(page->model().services()->size(), shown);
    // No services: the empty state with the role's buttons.
    const QJsonObject none{{"list", QJsonArray()}, {"totalCount", 0}};
    backend().addFault(be::FaultRule::jsonBody("GET", path, 200, be::envelope(true, none)));
    runTask(page->model().load());
    ASSERT_TRUE(waitUntil([page] { return page->findChild<AppEmptyState*>(QStringLiteral("servicesEmpty")) != nullptr; }));
    auto* add = page->findChild<AppButton*>(QStringLiteral("roleServiceAdd"));
    ASSERT_TRUE(add);
    EXPECT_EQ(add->label(), c.d->onlineConsultation ? QStringLiteral("افزودن خدمت جدید") : QStringLiteral("افزودن اولین خدمت"));
    delete page;
  }
}

TEST_F(RoleServicesPageTest, OnlyTheNewestLoadApplies) {
  for (const ServicesCase& c : kCases) {
    SCOPED_TRACE(test::roleName(*c.d));
    backend().reset();
    signInAs(QLatin1String(c.owner));
    RoleServicesPage* page = open(*c.d);
    // The made-up answer below holds one service and each of these venues holds at least two, so
    // the size alone tells which answer was applied.
    const qsizetype real = page->model().services()->size();
    // A slow read answering one made-up service finishes after a newer one.
    const QJsonObject stale{{"list", QJsonArray{QJsonObject{{"id", 1}, {"assistanceName", "کهنه"}}}}, {"totalCount", 1}};
    be::FaultRule slow = be::FaultRule::jsonBody("GET", rolePaths(*c.d).service, 200, be::envelope(true, stale));
    slow.delayMs = 500;
    backend().addFault(slow);
    QCoro::Task<void> older = page->model().load();
    // Gives the first read time to reach the back end and use up the slow rule. If the second load
    // met that rule instead, it would be the newest one and the made-up service would rightly be
    // shown.
    QTest::qWait(50);
    runTask(page->model().load());
    runTask(std::move(older));
    EXPECT_EQ(page->model().services()->size(), real) << "the older answer is dropped";
    delete page;
  }
}

TEST_F(RoleServicesPageTest, ABusyCardWaitsAndTheSwitchShowsTheStoredValue) {
  for (const ServicesCase& c : kCases) {
    SCOPED_TRACE(test::roleName(*c.d));
    backend().reset();
    signInAs(QLatin1String(c.owner));
    RoleServicesPage* page = open(*c.d);
    const RoleService target = *service(page, c.withOff);
    const RolePackage package = target.packages.first();
    const QString path = rolePaths(*c.d).service + "/Package/Active";
    backend().addFault(be::FaultRule{.method = "PUT", .path = path, .delayMs = 400, .afterServe = true});
    // A QCoro task runs at once up to its first suspension, so the service is already marked busy
    // when the next line asks.
    QCoro::Task<void> switching = page->model().setPackageActive(target, package, !package.active);
    EXPECT_TRUE(page->model().isBusy(target.id));
    RoleServiceCard* busy = card(page, target.id);
    ASSERT_TRUE(busy);
    EXPECT_FALSE(busy->strip()->control()->isEnabled());
    for (RolePackageBox* box : busy->packageBoxes()) EXPECT_FALSE(box->control()->isEnabled());
    EXPECT_FALSE(busy->editButton()->isEnabled());
    EXPECT_FALSE(busy->deleteButton()->isEnabled());
    EXPECT_EQ(busy->packageBoxes().first()->control()->value(), package.active) << "the stored value until the reload";
    RoleServiceCard* other = card(page, c.bare);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->strip()->control()->isEnabled()) << "other cards stay usable";
    // A second press on the busy service sends nothing.
    runTask(page->model().setServiceActive(target, !target.active));
    runTask(std::move(switching));
    EXPECT_EQ(arrivals("PUT", path), 1);
    EXPECT_EQ(arrivals("PUT", rolePaths(*c.d).service + "/Active"), 0);
    EXPECT_FALSE(page->model().isBusy(target.id));
    EXPECT_EQ(service(page, target.id)->packages.first().active, !package.active);
    // Looked up again because the reload may have rebuilt the cards, so `busy` must not be used
    // here.
    RoleServiceCard* after = card(page, target.id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->packageBoxes().first()->control()->value(), !package.active);
    EXPECT_TRUE(after->strip()->control()->isEnabled());
    delete page;
  }
}

TEST_F(RoleServicesPageTest, DeleteAsksWithThePackageCountAndTheWizardOpensWhereItShould) {
  for (const ServicesCase& c : kCases) {
    SCOPED_TRACE(test::roleName(*c.d));
    backend().reset();
    signInAs(QLatin1String(c.owner));
    RoleServicesPage* page = open(*c.d);
    const RoleService target = *service(page, c.withOff);
    const QString path = rolePaths(*c.d).service;
    // remove() runs up to its question before returning, so the layer can be counted without
    // waiting; the task then stays suspended until host_->answer().
    QCoro::Task<void> cancelled = page->remove(target);
    ASSERT_EQ(host_->layerCount(), 1);
    host_->answer(false);
    runTask(std::move(cancelled));
    EXPECT_EQ(arrivals("DELETE", path), 0) << "cancelled: nothing sent";
    QCoro::Task<void> removing = page->remove(target);
    ASSERT_EQ(host_->layerCount(), 1);
    host_->answer(true);
    runTask(std::move(removing));
    EXPECT_EQ(arrivals("DELETE", path), 1);
    EXPECT_EQ(lastToast(), RoleServicesModel::kDeleted);
    EXPECT_FALSE(service(page, target.id));

    // The card's edit opens the wizard; only a save reloads.
    wizards_.clear();
    // Opening the page and reloading after the delete both read this path, so the log is emptied
    // to count from zero.
    backend().clearRequestLog();
    RoleServiceCard* bare = card(page, c.bare);
    ASSERT_TRUE(bare);
    Q_EMIT bare->editRequested();
    ASSERT_TRUE(waitUntil([this] { return !wizards_.isEmpty(); }));
    EXPECT_EQ(wizards_.first(), roleServiceWizardLocation(*c.d, service(page, c.bare), std::nullopt));
    // A reload that must not happen cannot be waited for, so this gives a wrong one 20 ms to reach
    // the log.
    QTest::qWait(20);
    EXPECT_EQ(arrivals("GET", path), 0) << "a wizard left without saving";
    wizardSaves_ = true;
    // No service and a catalogue id is the adding case, where the edit above passed a service and
    // std::nullopt.
    runTask(page->openWizard(nullptr, page->model().addable().first().id));
    wizardSaves_ = false;
    EXPECT_EQ(wizards_.last(), roleServiceWizardLocation(*c.d, nullptr, page->model().addable().first().id));
    EXPECT_EQ(arrivals("GET", path), 1);
    delete page;
  }
}

// 250 services are more than two full pages of the 100 rows RoleTransport::all asks for, so a list
// cut short shows in the count. The limit of 40 views checks that the grid builds cards on demand,
// which is why card() may have to scroll.
TEST_F(RoleServicesPageTest, ClinicTwoScrollsAllItsServices) {
  signInAs(QStringLiteral("clinic"));
  RoleServicesPage* page = open(clinicPanel(), 2);
  ASSERT_TRUE(page->model().services());
  EXPECT_EQ(page->model().services()->size(), 250) << "every page of the list";
  EXPECT_LT(page->grid()->cardViewCount(), 40) << "only the cards on screen have views";
  delete page;
}

// Every switch and delete under the faults: one arrival (two with the renewal), the list as the
// server holds it, the outcome told.
TEST_F(RoleServicesPageTest, EveryWriteUnderTheNetworkFaults) {
  for (const ServicesCase& c : kCases) {
    const RolePaths p = rolePaths(*c.d);
    // Shared by the two lambdas that capture it by value: `run` stores the value before the switch
    // and `shown` compares the list with it afterwards.
    const auto was = std::make_shared<bool>(false);
    const struct {
      const char* name;
      const char* method;
      QString path;
      std::function<QCoro::Task<void>(RoleServicesPage*)> run;
      std::function<bool(RoleServicesPage*)> shown;
    } writes[] = {
        {"service switch", "PUT", p.service + "/Active",
         [c, was](RoleServicesPage* page) {
           *was = service(page, c.bare)->active;
           return page->model().setServiceActive(*service(page, c.bare), !*was);
         },
         [c, was](RoleServicesPage* page) { return service(page, c.bare) && service(page, c.bare)->active != *was; }},
        {"package switch", "PUT", p.service + "/Package/Active",
         [c](RoleServicesPage* page) {
           const RoleService s = *service(page, c.withOff);
           return page->model().setPackageActive(s, s.packages.first(), !s.packages.first().active);
         },
         [c](RoleServicesPage* page) {
           // Every seeded first package of these services starts active (or unset, read active).
           return !service(page, c.withOff)->packages.first().active;
         }},
        {"delete", "DELETE", p.service, [c](RoleServicesPage* page) { return page->model().deleteService(*service(page, c.bare)); },
         [c](RoleServicesPage* page) { return service(page, c.bare) == nullptr; }},
    };
    for (const auto& w : writes) {
      for (test::WriteFault fault : test::kWriteFaults) {
        const std::string at = test::roleName(*c.d) + " " + w.name + " fault " + std::to_string(int(fault));
        backend().reset();
        const bool acting = fault == test::WriteFault::ActingForbidden;
        signInAs(acting ? QStringLiteral("admin") : QLatin1String(c.owner));
        // Entered after signing in and before the page opens, so the first load is already made
        // for provider 201.
        if (acting) acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 201}}));
        host_->toasts.clear();
        RoleServicesPage* page = open(*c.d);
        if (!page->model().services()) {
          // Acting for provider 201, only the clinic's venue is in reach.
          acting_.exit();
          delete page;
          continue;
        }
        // Added after the page has loaded, and bound to the write's method, since the delete and
        // the list's GET share one path.
        test::addWriteFault(backend(), fault, QLatin1String(w.method), w.path);
        runTask(w.run(page));
        const int arrived = arrivals(w.method, w.path);
        acting_.exit();
        // In these two cases the server ends up holding the change. With StoredThenLost the answer
        // is lost after storing, so the list must show the change although no good answer came
        // back; with Renewal the write arrives twice. A count of 1 elsewhere shows that a write is
        // not sent again on its own.
        const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
        EXPECT_EQ(w.shown(page), stored) << at;
        EXPECT_EQ(arrived, fault == test::WriteFault::Renewal ? 2 : 1) << at;
        // A stored switch may stay silent, as the switch itself shows the result; a stored delete
        // needs its toast. A failure needs one for all three writes, checked below.
        const bool told = !lastToast().isEmpty() || (stored && QLatin1String(w.method) != QLatin1String("DELETE"));
        EXPECT_TRUE(told) << at << ": the outcome is told";
        if (!stored) EXPECT_FALSE(lastToast().isEmpty()) << at << ": a failure is told";
        EXPECT_FALSE(page->model().isBusy(c.bare)) << at;
        delete page;
      }
    }
  }
}

}  // namespace
}  // namespace brivel
