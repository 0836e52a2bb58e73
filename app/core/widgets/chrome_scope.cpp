/*
 * Lets a page find the chrome around it by walking up its parent widgets. A scope stores itself as
 * a property on its owner, and maybeOf returns the first one met; insets travel down through the
 * scope's values and signal, claims travel up through its callback. A boundary plants a scope with
 * zero insets and no callback, which ends the walk before any outer scope.
 */
#include "app/core/widgets/chrome_scope.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace brivel {

namespace {

constexpr const char* kScopeProperty = "brivelChromeScope";
const QEvent::Type kClaimEvent = QEvent::Type(QEvent::registerEventType());

// The wrappers lay out exactly like their child.
void wrap(QWidget* wrapper, QWidget* child) {
  auto* layout = new QVBoxLayout(wrapper);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child) layout->addWidget(child);
}

}  // namespace

ChromeScope::ChromeScope(QWidget* owner, std::function<void()> claim) : QObject(owner), claim_(std::move(claim)) {
  owner->setProperty(kScopeProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

ChromeScope* ChromeScope::maybeOf(const QWidget* widget) {
  // Starts at the parent, so a scope's owner gets the scope around it, not its own.
  for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    const QVariant value = w->property(kScopeProperty);
    if (value.isValid()) return qobject_cast<ChromeScope*>(value.value<QObject*>());
  }
  return nullptr;
}

void ChromeScope::setInsets(int top, int bottom) {
  if (top == top_ && bottom == bottom_) return;
  top_ = top;
  bottom_ = bottom;
  Q_EMIT insetsChanged();
}

void ChromeScope::claim() {
  if (claim_) claim_();
}

ChromeClaim::ChromeClaim(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  setObjectName(QStringLiteral("chromeClaim"));
  wrap(this, child);
}

void ChromeClaim::setChild(QWidget* child) {
  // Once a child is set, a later one is ignored and never joins the layout.
  if (child_ || !child) return;
  child_ = child;
  layout()->addWidget(child);
}

void ChromeClaim::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A page can be hidden and shown again; the flag keeps this to a single claim event.
  if (posted_) return;
  posted_ = true;
  // Low priority, as the window's repaint is posted: it runs once the first frame is drawn.
  QCoreApplication::postEvent(this, new QEvent(kClaimEvent), Qt::LowEventPriority);
}

bool ChromeClaim::event(QEvent* event) {
  if (event->type() != kClaimEvent) return QWidget::event(event);
  // Looked up once, not followed: a page claims the route it was first drawn on.
  if (ChromeScope* scope = ChromeScope::maybeOf(this)) scope->claim();
  return true;
}

ChromeBoundary::ChromeBoundary(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), scope_(new ChromeScope(this, {})) {
  setObjectName(QStringLiteral("chromeBoundary"));
  wrap(this, child);
}

}  // namespace brivel
