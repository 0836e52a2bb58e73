/*
 * Lays a page under a floating bar. A ChromeScope reports a claim through claimCurrent(), which
 * stores the current route key in claimed_, so returning to that route restores its full-height
 * page. Changes of route, inset, claim or size end in arrange(), which needs scope_ to exist.
 */
#include "app/core/widgets/floating_chrome.h"

#include <QVBoxLayout>

#include "app/core/widgets/chrome_scope.h"

namespace brivel {

FloatingChrome::FloatingChrome(QString routeKey, QWidget* bar, QWidget* content, QWidget* parent)
    : QWidget(parent), routeKey_(std::move(routeKey)), bar_(bar), pageLayer_(new QWidget(this)) {
  setObjectName(QStringLiteral("floatingChrome"));
  pageLayer_->setObjectName(QStringLiteral("chromePageLayer"));
  auto* layout = new QVBoxLayout(pageLayer_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  scope_ = new ChromeScope(this, [this] { claimCurrent(); });
  setContent(content);
  if (bar_) {
    bar_->setParent(this);
    bar_->raise();
  }
  arrange();
}

void FloatingChrome::setRouteKey(const QString& routeKey) {
  if (routeKey == routeKey_) return;
  routeKey_ = routeKey;
  arrange();
}

// The layer's own layout sizes the page, so no arrange() is needed. A replaced page leaves without
// a parent and the caller must take it; null means nothing was replaced.
QWidget* FloatingChrome::setContent(QWidget* content) {
  QWidget* previous = content_;
  if (previous == content) return nullptr;
  if (previous) {
    pageLayer_->layout()->removeWidget(previous);
    previous->setParent(nullptr);
  }
  content_ = content;
  if (content_) {
    pageLayer_->layout()->addWidget(content_);
    content_->show();
  }
  return previous;
}

void FloatingChrome::setBottomInset(int inset) {
  if (inset == bottomInset_) return;
  bottomInset_ = inset;
  arrange();
}

void FloatingChrome::claimCurrent() {
  // A claim that arrives after the chrome left the screen changes nothing.
  if (!isVisible() || claimed_.contains(routeKey_)) return;
  claimed_.insert(routeKey_);
  arrange();
}

void FloatingChrome::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void FloatingChrome::arrange() {
  // With height 600 and no bottom inset, a claimed page gets all 600 and insets of 60 and 0; an
  // unclaimed one gets 540 from y 60 and zero insets.
  const bool claimed = currentRouteClaimed();
  if (claimed) {
    pageLayer_->setGeometry(rect());
    scope_->setInsets(kBarInset, bottomInset_);
  } else {
    pageLayer_->setGeometry(rect().adjusted(0, kBarInset, 0, -bottomInset_));
    scope_->setInsets(0, 0);
  }
  if (bar_) bar_->setGeometry(0, 0, width(), bar_->sizeHint().height() > 0 ? bar_->sizeHint().height() : kBarInset);
}

}  // namespace brivel
