// Scenes of the seller panel: its pages once loaded with the guided tours out of the way (the
// shell's and the store page's start a moment after the page).
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>

#include "app/core/router/app_router.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_page.h"
#include "app/features/dashboard/presentation/pages/dashboard_home_page.h"
#include "app/features/dashboard/presentation/view_models/seller_dashboard_view_model.h"
#include "app/features/marketing/presentation/pages/discounts_page.h"
#include "app/features/orders/data/product_order_repository.h"
#include "app/features/store/presentation/pages/store_comments_page.h"
#include "app/features/store/presentation/pages/store_page.h"
#include "app/features/store/presentation/pages/store_profile_wizard_page.h"
#include "app/features/store/presentation/pages/store_working_hours_page.h"
#include "app/features/store/presentation/widgets/store_closed_dates_section.h"
#include "backend/dev_backend.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

// Waits for the seller pages under the root to settle, then clears the guided tours. The other
// scenes here call it before they touch a page and again after each change. A page counts only
// while it is visible, so a hidden one that is still loading does not hold up the wait. It returns
// no message even when the 10 seconds run out, which is why a scene can end by returning its
// result.
std::optional<QString> showSellerPage(const SceneContext& context) {
  spinUntil([&] {
    for (StorePage* page : context.root->findChildren<StorePage*>())
      if (page->isVisible() && page->loading()) return false;
    for (StoreProfileWizardPage* page : context.root->findChildren<StoreProfileWizardPage*>())
      if (page->isVisible() && page->loading()) return false;
    for (StoreWorkingHoursPage* page : context.root->findChildren<StoreWorkingHoursPage*>())
      if (page->isVisible() && page->loading()) return false;
    // A state equal to a default-built one also counts as loading: the cubit may not have begun
    // its first read, and isLoading() alone would let the wait end too early.
    for (StoreCommentsPage* page : context.root->findChildren<StoreCommentsPage*>())
      if (page->isVisible() && (page->cubit().state().isLoading() || page->cubit().state() == StoreCommentsState{})) return false;
    // The section counts whether or not it is visible, unlike the pages around it.
    for (StoreClosedDatesSection* section : context.root->findChildren<StoreClosedDatesSection*>())
      if (section->loading()) return false;
    for (DashboardHomePage* page : context.root->findChildren<DashboardHomePage*>())
      if (page->isVisible() && page->viewModel().loading()) return false;
    for (DiscountsPage* page : context.root->findChildren<DiscountsPage*>())
      if (page->isVisible() && page->cubit().state().isLoading()) return false;
    return true;
  }, 10000);
  QElapsedTimer quiet, total;
  quiet.start();
  total.start();
  // The loop ends after 1.5 seconds without a tour, because a tour can open a moment after the
  // page has loaded. Skipping one restarts that count: a tour put away at 1200 ms keeps the loop
  // going until about 2700 ms. The total timer is never restarted, so tours that keep opening
  // cannot hold the scene much beyond 8 seconds.
  while (quiet.elapsed() < 1500 && total.elapsed() < 8000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay()) {
      overlay->skip();
      quiet.restart();
    }
  }
  return std::nullopt;
}

// Settles the screen first, then returns the first visible page of the type, passing over hidden
// ones. Null means no such page is on screen, and each caller turns that into its own message.
template <typename Page>
Page* sellerShown(const SceneContext& context) {
  showSellerPage(context);
  for (Page* page : context.root->findChildren<Page*>())
    if (page->isVisible()) return page;
  return nullptr;
}

// "/working-hours" as the server answers it: a week whose Monday closes before it opens, or no
// endpoint at all.
std::optional<QString> showHoursAnswered(const SceneContext& context, int status, const QJsonObject& body) {
  // The page's own first load is over before the rule goes in, so the ordered answer meets the
  // reload below and not the opening read.
  auto* page = sellerShown<StoreWorkingHoursPage>(context);
  if (!page) return QStringLiteral("no working-hours page");
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/StoreWorkingHour"), status, body));
  page->load();
  return showSellerPage(context);
}

std::optional<QString> showHoursWithMessage(const SceneContext& context) {
  QJsonArray list;
  // Six rows, with day 5 left out. Only day 1 has its times swapped, opening at 18:00 and closing
  // at 09:00; the other five run from 09:00 to 18:00.
  for (const int day : {6, 0, 1, 2, 3, 4})
    list.append(QJsonObject{{"dayOfWeek", day}, {"openTime", day == 1 ? "18:00:00" : "09:00:00"}, {"closeTime", day == 1 ? "09:00:00" : "18:00:00"}});
  return showHoursAnswered(context, 200, QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", list}}}});
}

std::optional<QString> showHoursNotReady(const SceneContext& context) { return showHoursAnswered(context, 405, QJsonObject{}); }

// The closed-days sheet over the hours page, a few days picked; "next" shows the next month.
std::optional<QString> showClosedDays(const SceneContext& context, bool next) {
  auto* page = sellerShown<StoreWorkingHoursPage>(context);
  if (!page) return QStringLiteral("no working-hours page");
  auto* button = page->findChild<StoreClosedDatesButton*>();
  if (!button) return QStringLiteral("no closed-days card");
  button->open();
  // Opening the sheet can start a load of its own, so the screen settles again before the section
  // is looked for.
  showSellerPage(context);
  // The sheet may sit outside the page's subtree, so the search starts from the whole window and
  // then falls back to each top-level widget of the application.
  auto* section = context.root->window()->findChild<StoreClosedDatesSection*>();
  if (!section) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (!section) section = top->findChild<StoreClosedDatesSection*>();
  }
  if (!section) return QStringLiteral("no closed-days section");
  if (next) section->shiftMonth(+1);
  showSellerPage(context);
  // Picks three days counted from the section's own today: today, tomorrow and the fourth day
  // after, or 10, 11 and 14 days ahead when "next" is set. The section takes its days as
  // yyyy-MM-dd text.
  for (int offset : {0, 1, 4}) section->toggle(section->today().addDays(next ? offset + 10 : offset).toString(QStringLiteral("yyyy-MM-dd")));
  return showSellerPage(context);
}

// Empties one filter while the list itself still loads normally: the rows with status 3 leave the
// store, the page reloads, and only then is filter 3 chosen.
std::optional<QString> showCommentsNoMatch(const SceneContext& context) {
  auto* page = sellerShown<StoreCommentsPage>(context);
  if (!page) return QStringLiteral("no comments page");
  QList<QJsonObject> kept;
  // A row without a statusId reads as 0 and is therefore kept.
  for (const QJsonObject& row : context.backend.store().all(QStringLiteral("store_comments")))
    if (row.value(QStringLiteral("statusId")).toInt() != 3) kept.append(row);
  context.backend.store().replace(QStringLiteral("store_comments"), kept);
  page->cubit().load();
  // The reload has to finish before the filter is set, so that the filter works on the reduced
  // list and not on the rows loaded earlier.
  showSellerPage(context);
  page->setFilter(3);
  return showSellerPage(context);
}

std::optional<QString> showCommentsError(const SceneContext& context) {
  auto* page = sellerShown<StoreCommentsPage>(context);
  if (!page) return QStringLiteral("no comments page");
  // The rule goes in before load(), so the reload is the read that gets the 500.
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/StoreComment"), 500, QJsonObject{}, 3));
  page->cubit().load();
  return showSellerPage(context);
}

std::optional<QString> showCommentAnswer(const SceneContext& context) {
  auto* page = sellerShown<StoreCommentsPage>(context);
  // The answer sheet needs a comment to open on, so a page whose comments ended in any state but
  // loaded gives a message instead.
  if (!page || !page->cubit().state().loaded()) return QStringLiteral("no comments");
  page->openAnswerSheet(page->cubit().state().loaded()->comments.first());
  return showSellerPage(context);
}

// "/dashboard" whose four reads all fail: the error card with its retry.
std::optional<QString> showDashboardError(const SceneContext& context) {
  for (const QString& path : {QStringLiteral("/api/Seller/FinanceStore"), ProductOrderRepository::kOrdersPath, QStringLiteral("/api/Seller/ProductItem")})
    context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), path, 500, QJsonObject{}, 4));
  // The dashboard is not reloaded directly: the scene leaves for another page, settles there and
  // comes back with the failing answers already in place.
  AppRouter::router().go(QStringLiteral("/more"));
  showSellerPage(context);
  AppRouter::router().go(QStringLiteral("/dashboard"));
  return showSellerPage(context);
}

// The recent orders under a chip none of them has.
std::optional<QString> showDashboardEmptyChip(const SceneContext& context) {
  auto* page = sellerShown<DashboardHomePage>(context);
  if (!page) return QStringLiteral("no dashboard");
  // Tries the states in order and stops at the first that leaves no orders. If the first two have
  // orders and the third has none, the third stays chosen; if every state has orders, the last one
  // tried stays.
  for (const ProductOrderState state : allProductOrderStates()) {
    page->setFilter(state);
    if (page->shownOrders().isEmpty()) break;
  }
  return showSellerPage(context);
}

// The income card with its 30-day line at the top of the screen, the counters and orders below.
std::optional<QString> showDashboardIncome(const SceneContext& context) {
  auto* page = sellerShown<DashboardHomePage>(context);
  if (!page) return QStringLiteral("no dashboard");
  QWidget* card = page->findChild<QWidget*>(QStringLiteral("dashboardIncomeCard"));
  auto* body = page->findChild<AppPage*>();
  if (!card || !body) return QStringLiteral("no income card");
  QScrollArea* scroll = body->scrollArea();
  // On a narrow window the floating top bar covers the first 80 px of the page.
  const int above = page->width() < 600 ? 88 : AppSpacing::md;
  // The card's position is taken within the scrolled content, so it does not depend on the current
  // scroll offset. With the card at 400 on a page 500 px wide, the bar goes to 400 - 88 = 312. The
  // scroll bar clamps the value to its range, so a card near the top or the end is simply shown as
  // close as it can be.
  scroll->verticalScrollBar()->setValue(card->mapTo(scroll->widget(), QPoint(0, 0)).y() - above);
  return showSellerPage(context);
}

// One reload serves both pictures: a failed read when "fail" is set, otherwise a successful read
// of an emptied collection. Either change is made before load(), since the page already holds the
// discounts of its first read.
std::optional<QString> showDiscountsAnswered(const SceneContext& context, bool fail) {
  auto* page = sellerShown<DiscountsPage>(context);
  if (!page) return QStringLiteral("no discounts page");
  if (fail)
    context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/Discount"), 500, QJsonObject{}, 3));
  else
    context.backend.store().replace(QStringLiteral("seller_discounts"), {});
  page->cubit().load();
  return showSellerPage(context);
}

// Without "recreate" the editor gets no discount and opens blank; with it, the editor gets an
// existing category discount taken from the cards on the page.
std::optional<QString> showDiscountForm(const SceneContext& context, bool recreate) {
  auto* page = sellerShown<DiscountsPage>(context);
  if (!page || !page->cubit().state().loaded()) return QStringLiteral("no discounts");
  std::optional<Discount> discount;
  if (recreate) {
    // The loop does not stop at a match, so with several category discounts the last card's is
    // used.
    for (const DiscountCard* card : page->cards())
      if (card->discount().scope() == DiscountScope::category) discount = card->discount();
    if (!discount) return QStringLiteral("no category discount");
  }
  page->openEditor(discount);
  return showSellerPage(context);
}

}  // namespace

// A scene function takes only the context, so those with an extra flag are wrapped in lambdas that
// fix it; one function then gives two scenes.
QList<SnapshotScene> sellerSnapshotScenes() {
  return {
      {QStringLiteral("seller-page"), showSellerPage, false},
      {QStringLiteral("working-hours-message"), showHoursWithMessage, false},
      {QStringLiteral("working-hours-not-ready"), showHoursNotReady, false},
      {QStringLiteral("closed-days"), [](const SceneContext& c) { return showClosedDays(c, false); }, false},
      {QStringLiteral("closed-days-next"), [](const SceneContext& c) { return showClosedDays(c, true); }, false},
      {QStringLiteral("store-comments-no-match"), showCommentsNoMatch, false},
      {QStringLiteral("store-comments-error"), showCommentsError, false},
      {QStringLiteral("comment-answer"), showCommentAnswer, false},
      {QStringLiteral("dashboard-error"), showDashboardError, false},
      {QStringLiteral("dashboard-empty-chip"), showDashboardEmptyChip, false},
      {QStringLiteral("dashboard-income"), showDashboardIncome, false},
      {QStringLiteral("discounts-empty"), [](const SceneContext& c) { return showDiscountsAnswered(c, false); }, false},
      {QStringLiteral("discounts-error"), [](const SceneContext& c) { return showDiscountsAnswered(c, true); }, false},
      {QStringLiteral("discount-form"), [](const SceneContext& c) { return showDiscountForm(c, false); }, false},
      {QStringLiteral("discount-form-recreate"), [](const SceneContext& c) { return showDiscountForm(c, true); }, false},
  };
}

}  // namespace brivel::snapshot
