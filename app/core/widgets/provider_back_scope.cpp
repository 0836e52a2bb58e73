/*
 * Wraps a page and gives its back requests one path: the shortcut and the mouse's back button both
 * call back(). That pops the router if it can, and otherwise goes to the route target() works out
 * from the stored location, so setLocation must keep the location current.
 */
#include "app/core/widgets/provider_back_scope.h"

#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/core/router/app_router.h"
#include "app/core/router/navigation_state.h"

namespace brivel {

ProviderBackScope::ProviderBackScope(QString location, QString home, QWidget* child, Resolver resolve, AppRouter* router,
                                     QWidget* parent)
    : QWidget(parent), location_(std::move(location)), home_(std::move(home)), resolve_(std::move(resolve)), router_(router) {
  setObjectName(QStringLiteral("providerBackScope"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) layout->addWidget(child);
  auto* shortcut = new QShortcut(QKeySequence::Back, this);
  // Fires only while the focus is in this widget or one of its children.
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, &ProviderBackScope::back);
}

// The fallback is looked up at each call, not stored.
AppRouter& ProviderBackScope::router() const { return router_ ? *router_ : AppRouter::router(); }

std::optional<QString> ProviderBackScope::target(const QString& location, const QString& home, const Resolver& resolve) {
  std::optional<QString> to;
  if (resolve) to = resolve(location);
  // Used when the resolver is absent or gives no answer. With home "/a", "/a/b" leads to "/a", and
  // "/a" leads to "/profiles".
  if (!to) to = sameLocation(location, home) ? QStringLiteral("/profiles") : home;
  // Holds for a resolver's answer too, so back does not navigate to the page already shown.
  if (sameLocation(*to, location)) return std::nullopt;
  return to;
}

void ProviderBackScope::back() {
  AppRouter& r = router();
  if (r.canPop()) {
    r.pop();
    return;
  }
  if (const std::optional<QString> to = target(location_, home_, resolve_)) r.go(*to);
}

void ProviderBackScope::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton) {
    back();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace brivel
