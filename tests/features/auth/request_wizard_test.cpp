/*
 * Drives the request wizard sheet and the hub's handler around it, without a visible overlay. A
 * test starts the coroutine, takes the sheet from the recording host, taps through it, and then
 * runs the stored task to its end to read the choice. The first fixture stops at that choice; the
 * second adds a router, so a choice leads to a page whose pop result decides whether the hub
 * reloads. Each opened task can be finished once, and has to be opened again for another answer.
 */
#include "app/features/auth/presentation/widgets/request_wizard_sheet.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/widget_support.h"
#include "tests/core/router/router_fixture.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel {
namespace {

using test::RecordingOverlayHost;

// Reads the title by its object name, so a card without a "rowTitle" child would crash here and
// not merely fail an expectation.
QStringList cardTitles(const RequestWizardSheet& sheet) {
  QStringList titles;
  for (AppCard* card : sheet.kindCards()) titles.append(card->findChild<AppText*>(QStringLiteral("rowTitle"))->text());
  return titles;
}

class RequestWizardTest : public test::RouterFixture {
 protected:
  void SetUp() override {
    window_.resize(800, 600);
    host_ = std::make_unique<RecordingOverlayHost>(&window_);
  }
  // The host was built on window_, so it goes first, while the window and the router are both
  // still there.
  void TearDown() override {
    host_.reset();
    RouterFixture::TearDown();
  }

  // Opens the wizard and gives its sheet; `answer` receives the wizard's choice.
  RequestWizardSheet* open(QList<RequestKind> kinds, bool isProvider) {
    // The task stays in a member because the coroutine is suspended until the sheet is answered.
    // The sheet is read on the next line without waiting, so it has to be up by the first
    // suspension.
    task_.emplace(showRequestWizard(&window_, kinds, isProvider));
    auto* sheet = qobject_cast<RequestWizardSheet*>(host_->topContent());
    EXPECT_NE(sheet, nullptr);
    return sheet;
  }
  // Moves the task out, so call it once per open(); the next open() puts a new task in its place.
  std::optional<RequestChoice> answer() { return test::runTask(std::move(*task_)); }

  QWidget window_;
  std::unique_ptr<RecordingOverlayHost> host_;
  std::optional<QCoro::Task<std::optional<RequestChoice>>> task_;
};

TEST_F(RequestWizardTest, AProviderWhoOwnsStoreAndDriverIsStillOfferedServices) {
  // An empty list of kinds still gives a provider the services card.
  RequestWizardSheet* sheet = open({}, true);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(cardTitles(*sheet), QStringList{QStringLiteral("خدمات حیوانات خانگی")});
  sheet->tapKind(RequestKind::companion);
  EXPECT_EQ(sheet->step(), 2);
  EXPECT_EQ(sheet->continueButton(), nullptr);
  // A provider's chip opens that service at once.
  sheet->tapService(QStringLiteral("پانسیون"));
  const auto choice = answer();
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->kind, RequestKind::companion);
  EXPECT_EQ(choice->services, QStringList{QStringLiteral("پانسیون")});
}

TEST_F(RequestWizardTest, ANonProviderChoosesServicesThatComeBackInTheirOwnOrder) {
  RequestWizardSheet* sheet = open(allRequestKinds(), false);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(cardTitles(*sheet), (QStringList{QStringLiteral("راننده (پتولان)"), QStringLiteral("فروشگاه"), QStringLiteral("خدمات حیوانات خانگی")}));
  Q_EMIT sheet->kindCards().last()->tapped();
  ASSERT_EQ(sheet->step(), 2);
  ASSERT_TRUE(sheet->continueButton());
  EXPECT_FALSE(sheet->continueButton()->isEnabled());

  // Tapped as school, trainer, trainer, clinic: the trainer cancels out, and the answer below
  // lists clinic before school, so tap order does not decide the result.
  sheet->tapService(QStringLiteral("مدرسه"));
  sheet->tapService(QStringLiteral("مربی"));
  sheet->tapService(QStringLiteral("مربی"));  // a second tap takes it back
  sheet->tapService(QStringLiteral("کلینیک / دامپزشکی"));
  EXPECT_TRUE(sheet->continueButton()->isEnabled());
  // Back to the kinds and forward again keeps the choice.
  Q_EMIT sheet->backButton()->pressed();
  EXPECT_EQ(sheet->step(), 1);
  sheet->tapKind(RequestKind::companion);
  int selected = 0;
  // Each selected chip adds 1, so the sum is the number of selected chips.
  for (AppChoiceChip* chip : sheet->serviceChips()) selected += chip->isSelected();
  EXPECT_EQ(selected, 2);
  Q_EMIT sheet->continueButton()->pressed();

  const auto choice = answer();
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->services, (QStringList{QStringLiteral("کلینیک / دامپزشکی"), QStringLiteral("مدرسه")}));
}

TEST_F(RequestWizardTest, OtherKindsCloseTheSheetAtOnceAndDismissingChoosesNothing) {
  RequestWizardSheet* sheet = open({RequestKind::driver, RequestKind::store}, false);
  ASSERT_TRUE(sheet);
  sheet->tapKind(RequestKind::store);
  const auto store = answer();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->kind, RequestKind::store);
  EXPECT_TRUE(store->services.isEmpty());

  // This second open() replaces the finished task of the store choice. Dismissing ends the
  // coroutine with no value, not with an empty choice.
  ASSERT_TRUE(open({RequestKind::driver}, false));
  host_->dismissTop();
  EXPECT_FALSE(answer());
}

// The contents sit on the recording host's hidden stage, so taps are the controls' own signals.

// The hub's handler over a router whose pages stand in for the request page and the wizards.
class NewRequestHandlerTest : public RequestWizardTest {
 protected:
  static RouteTable table() {
    RouteTable routes;
    for (const char* path : {"/login", "/profiles", "/pansion", "/pansion/wizard", "/groomer/wizard", "/clinic/wizard"})
      routes.emplace_back(RouteSpec{QLatin1String(path), placeholderPage(QLatin1String(path)), {}, false});
    // The placeholder copies the labels from the route's extra into a page argument, where the
    // test can read them. A visit without an extra gives an empty list.
    routes.emplace_back(RouteSpec{QStringLiteral("/requests/:kind"), placeholderPage(QStringLiteral("request"), [](const NavigationState& s) -> PageArguments {
                                    return {{QStringLiteral("labels"), argument(extraAs<QStringList>(s).value_or(QStringList()))}};
                                  }),
                                  {}, false});
    return routes;
  }
  void SetUp() override {
    RequestWizardTest::SetUp();
    signIn();
    start(table());
    go(QStringLiteral("/profiles"));
  }
  void run(QList<RequestKind> kinds, bool isProvider) {
    // As in open(), the handler is parked in a member while the sheet waits; it then goes on to
    // navigate and waits again for the page's result.
    handler_.emplace(runNewRequest(&window_, kinds, isProvider, router_.get()));
    sheet_ = qobject_cast<RequestWizardSheet*>(host_->topContent());
    ASSERT_TRUE(sheet_);
  }
  bool finish() { return test::runTask(std::move(*handler_)); }

  RequestWizardSheet* sheet_ = nullptr;
  std::optional<QCoro::Task<bool>> handler_;
};

TEST_F(NewRequestHandlerTest, ARequestPageThatSentAsksTheHubToReload) {
  run({RequestKind::companion}, false);
  sheet_->tapKind(RequestKind::companion);
  sheet_->tapService(QStringLiteral("مدرسه"));
  sheet_->tapService(QStringLiteral("مربی"));
  Q_EMIT sheet_->continueButton()->pressed();
  // Navigation completes later than the button press, so the location is read after settling.
  settle();
  EXPECT_EQ(router_->location(), QStringLiteral("/requests/companion"));
  // School was tapped before trainer, yet the page receives trainer first, the same fixed order
  // the wizard test sees.
  EXPECT_EQ(page()->argument(QStringLiteral("labels")).toStringList(), (QStringList{QStringLiteral("مربی"), QStringLiteral("مدرسه")}));
  router_->pop(true);
  EXPECT_TRUE(finish());

  // Closed without a result: no reload.
  run({RequestKind::store}, false);
  sheet_->tapKind(RequestKind::store);
  settle();
  EXPECT_EQ(router_->location(), QStringLiteral("/requests/store"));
  router_->pop();
  EXPECT_FALSE(finish());
}

TEST_F(NewRequestHandlerTest, AProviderGoesToTheServicesWizardAndASavedBoardingCentreOpensItsPanel) {
  run({}, true);
  sheet_->tapKind(RequestKind::companion);
  sheet_->tapService(QStringLiteral("پانسیون"));
  settle();
  EXPECT_EQ(router_->location(), QStringLiteral("/pansion/wizard"));
  router_->pop(true);
  // A saved boarding centre gives false although the wizard popped true, because the handler moves
  // on to /pansion itself and no reload of the hub is asked for.
  EXPECT_FALSE(finish());
  settle();
  EXPECT_EQ(router_->path(), QStringLiteral("/pansion"));

  go(QStringLiteral("/profiles"));
  run({}, true);
  sheet_->tapKind(RequestKind::companion);
  sheet_->tapService(QStringLiteral("آرایشگاه"));
  settle();
  EXPECT_EQ(router_->location(), QStringLiteral("/groomer/wizard"));
  router_->pop(true);
  // The groomer wizard has no such follow-up page here, so its true comes back as a request to
  // reload.
  EXPECT_TRUE(finish());

  run({}, true);
  host_->dismissTop();
  EXPECT_FALSE(finish());
  EXPECT_EQ(router_->location(), QStringLiteral("/profiles"));
}

}  // namespace
}  // namespace brivel
