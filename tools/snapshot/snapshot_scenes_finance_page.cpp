// Scenes of the seller's finance page ("/finance"): the page without the guided tour, scrolled to
// its cards, breakdown, ledger and settlements, and the error block after a refused first load.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>

#include "app/core/finance/widgets/finance_bank_cards.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/finance/widgets/finance_figure_sections.h"
#include "app/core/finance/widgets/finance_ledger_section.h"
#include "app/core/finance/widgets/finance_settlements.h"
#include "app/core/router/app_router.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_page.h"
#include "app/features/finance/presentation/pages/finance_page.h"
#include "backend/dev_backend.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

// The finance page on screen once loaded, with the guided tour (which starts a moment after the
// page) out of the way.
FinancePage* readyFinancePage(const SceneContext& context, FinancePage* other = nullptr) {
  FinancePage* page = nullptr;
  spinUntil([&] {
    page = nullptr;
    for (FinancePage* candidate : context.root->findChildren<FinancePage*>())
      if (candidate != other && candidate->isVisible()) page = candidate;
    return page && !page->isLoading();
  }, 10000);
  // The shell's tour and the dashboard's may each start a moment later: skip every one that shows
  // until none has for a while.
  QElapsedTimer quiet, total;
  quiet.start();
  total.start();
  while (page && quiet.elapsed() < 1500 && total.elapsed() < 8000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay()) {
      overlay->skip();
      quiet.restart();
    }
  }
  return page;
}

std::optional<QString> scrollToSection(const SceneContext& context, QWidget* (*section)(FinanceDashboard*)) {
  FinancePage* page = readyFinancePage(context);
  if (!page || !page->dashboard()) return QStringLiteral("open the seller's finance (--account seller --location /finance)");
  QScrollArea* scroll = page->dashboard()->page()->scrollArea();
  QWidget* target = section(page->dashboard());
  scroll->verticalScrollBar()->setValue(target->mapTo(scroll->widget(), QPoint(0, 0)).y() - 12);
  spinUntil([] { return false; }, 300);
  return std::nullopt;
}

std::optional<QString> loadError(const SceneContext& context) {
  FinancePage* shown = readyFinancePage(context);
  if (!shown) return QStringLiteral("open the seller's finance (--account seller --location /finance)");
  QJsonObject refusal{{QStringLiteral("isSuccess"), false},
                      {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("item1"), QStringLiteral("گزارش مالی فروشگاه موقتاً در دسترس نیست.")}}}}};
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/FinanceStore"), 200, refusal, 5));
  // A fresh page: the error block shows only when nothing was loaded yet.
  AppRouter::router().go(QStringLiteral("/more"));
  spinUntil([] { return false; }, 300);
  AppRouter::router().go(QStringLiteral("/finance"));
  FinancePage* page = readyFinancePage(context, shown);
  if (!page || page->screen() != FinancePage::Screen::error) return QStringLiteral("the refused load did not show the error block");
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> financePageSnapshotScenes() {
  return {
      {QStringLiteral("finance-page"),
       [](const SceneContext& c) -> std::optional<QString> {
         if (!readyFinancePage(c)) return QStringLiteral("open the seller's finance (--account seller --location /finance)");
         return std::nullopt;
       },
       false},
      {QStringLiteral("finance-page-cards"), [](const SceneContext& c) { return scrollToSection(c, [](FinanceDashboard* d) -> QWidget* { return d->cards(); }); }, false},
      {QStringLiteral("finance-page-breakdown"),
       [](const SceneContext& c) { return scrollToSection(c, [](FinanceDashboard* d) -> QWidget* { return d->breakdown(); }); }, false},
      {QStringLiteral("finance-page-ledger"), [](const SceneContext& c) { return scrollToSection(c, [](FinanceDashboard* d) -> QWidget* { return d->ledger(); }); }, false},
      {QStringLiteral("finance-page-history"), [](const SceneContext& c) { return scrollToSection(c, [](FinanceDashboard* d) -> QWidget* { return d->history(); }); }, false},
      {QStringLiteral("finance-page-error"), loadError, false},
  };
}

}  // namespace brivel::snapshot
