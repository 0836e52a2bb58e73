#include "app/core/router/router_view.h"

#include <QSet>
#include <QVBoxLayout>

#include "app/core/motion/app_page_transition.h"
#include "app/core/router/app_router.h"
#include "app/core/router/route_shell.h"
#include "app/core/router/router_error_page.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/chrome_scope.h"

namespace brivel {

namespace {

// The frame of a shell whose table row names no view: the navigator alone.
class BareShell final : public RouteShell {
 public:
  explicit BareShell(const ShellContext& context) : RouteShell(context) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(context.navigator);
  }
  void showLocation(const QString&, const QString&) override {}
};

// What a shell's stack shows for `page`: the page, or the boundary its row put around it.
QWidget* shownFor(QWidget* page) {
  auto* boundary = qobject_cast<ChromeBoundary*>(page->parentWidget());
  return boundary && boundary->child() == page ? boundary : page;
}

}  // namespace

RouterView::RouterView(AppRouter& router, QWidget* parent) : QStackedWidget(parent), router_(router) {
  setObjectName(QStringLiteral("routerView"));
  connect(&router_, &AppRouter::changed, this, &RouterView::render);
  render();
}

QWidget* RouterView::currentPage() const {
  const auto& stack = router_.stack();
  if (stack.empty()) return nullptr;
  const RouterEntry& top = stack.back();
  if (!top.shell) return roots_.value(top.id);
  const auto it = shells_.constFind(top.id);
  return it == shells_.constEnd() ? nullptr : it->pages.value(top.top().id);
}

RouteShell* RouterView::currentShell() const {
  const auto& stack = router_.stack();
  if (stack.empty() || !stack.back().shell) return nullptr;
  const auto it = shells_.constFind(stack.back().id);
  return it == shells_.constEnd() ? nullptr : it->shell;
}

void RouterView::render() {
  built_.clear();
  const auto& stack = router_.stack();
  QSet<quint64> alive;
  for (const RouterEntry& entry : stack) {
    alive.insert(entry.id);
    if (entry.shell) {
      ShellView& view = shells_[entry.id];
      if (!view.shell) createShell(entry, view);
      syncShell(entry, view);
    } else if (!roots_.contains(entry.id)) {
      QWidget* page = buildPage(entry.page, this);
      addWidget(page);
      roots_.insert(entry.id, page);
    }
  }
  for (auto it = roots_.begin(); it != roots_.end();) {
    if (alive.contains(it.key())) {
      ++it;
      continue;
    }
    removeWidget(it.value());
    it.value()->deleteLater();
    shells_.remove(it.key());
    it = roots_.erase(it);
  }
  if (stack.empty()) return;
  setCurrentWidget(roots_.value(stack.back().id));
  // A page built for this change enters with the transition; pages revealed by a pop or a
  // branch switch, and the very first page of a view, just appear.
  QWidget* top = currentWidget();
  if (RouteShell* shell = currentShell(); shell && !built_.contains(shell)) top = currentPage();
  if (shown_ && top && built_.contains(top)) AppPageTransitionsBuilder::enter(top);
  shown_ = true;
}

QWidget* RouterView::buildPage(const RoutePage& page, QWidget* parent) {
  QWidget* widget = nullptr;
  if (page.error != RouterError::None)
    widget = new RouterErrorPage(page.error, page.state.location(), &router_, parent);
  else if (page.route && page.route->page)
    widget = page.route->page(page.state, parent);
  if (!widget) widget = new QWidget(parent);
  built_.insert(widget);
  return widget;
}

void RouterView::createShell(const RouterEntry& entry, ShellView& view) {
  view.branches = new QStackedWidget();
  view.branches->setObjectName(QStringLiteral("shellNavigator"));
  for (size_t b = 0; b < entry.branches.size(); ++b) {
    auto* stack = new QStackedWidget();
    view.branches->addWidget(stack);
    view.stacks.push_back(stack);
  }
  // A shell around a guided tour goes into its tour host, built after it.
  QWidget* const shellParent = entry.shell->tourId.isEmpty() ? this : nullptr;
  const ShellContext context{&router_, entry.id, entry.shell, view.branches, shellParent};
  view.shell = entry.shell->view ? entry.shell->view(context) : nullptr;
  if (!view.shell) view.shell = new BareShell(context);
  // A shell that did not lay out its navigator still owns it.
  if (!view.branches->parent()) view.branches->setParent(view.shell);
  // A shell with a guided tour is shown inside its host, so the tour's targets find it.
  QWidget* root = view.shell;
  if (!entry.shell->tourId.isEmpty()) root = new tour::CoachHost(entry.shell->tourId, view.shell);
  addWidget(root);
  roots_.insert(entry.id, root);
  built_.insert(root);
  built_.insert(view.shell);
}

void RouterView::syncShell(const RouterEntry& entry, ShellView& view) {
  QSet<quint64> alive;
  for (size_t b = 0; b < entry.branches.size(); ++b) {
    for (const RoutePage& page : entry.branches[b]) {
      alive.insert(page.id);
      if (view.pages.contains(page.id)) continue;
      // A boundary row keeps its page out of the shell's floating chrome (no insets, no claim).
      // Top-level routes have no chrome around them.
      const bool boundary = page.route && page.route->chromeBoundary;
      QWidget* widget = buildPage(page, boundary ? nullptr : view.stacks[b]);
      view.stacks[b]->addWidget(boundary ? new ChromeBoundary(widget) : widget);
      view.pages.insert(page.id, widget);
    }
    if (!entry.branches[b].empty()) view.stacks[b]->setCurrentWidget(shownFor(view.pages.value(entry.branches[b].back().id)));
  }
  for (auto it = view.pages.begin(); it != view.pages.end();) {
    if (alive.contains(it.key())) {
      ++it;
      continue;
    }
    QWidget* shown = shownFor(it.value());
    if (auto* stack = qobject_cast<QStackedWidget*>(shown->parentWidget())) stack->removeWidget(shown);
    shown->deleteLater();
    it = view.pages.erase(it);
  }
  view.branches->setCurrentIndex(entry.activeBranch);

  const QString location = entry.top().state.path();
  const QString title = entry.shell->title ? entry.shell->title(location) : QString();
  if (view.told && location == view.location && title == view.title) return;
  view.told = true;
  view.location = location;
  view.title = title;
  view.shell->showLocation(location, title);
}

void leaveStandalonePage(QWidget* page) {
  RouterView* view = nullptr;
  for (QWidget* w = page ? page->parentWidget() : nullptr; w && !view; w = w->parentWidget()) view = qobject_cast<RouterView*>(w);
  AppRouter& router = view ? view->router() : AppRouter::router();
  if (router.canPop()) router.pop();
  else router.go(QStringLiteral("/profiles"));
}

}  // namespace brivel
