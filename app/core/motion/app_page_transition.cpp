/*
 * Plays a page's entrance on a sibling widget laid over it. enter() creates the cover, capture()
 * grabs a picture of the page once the event loop runs again, and paintEvent() draws that picture
 * faded and shifted over an opaque fill. The cover's clock drives the repaints, and its end
 * deletes the cover; hiding or destroying the page does so earlier. Fade and slide derive from the
 * same eased value, so they stay in step.
 */
#include "app/core/motion/app_page_transition.h"

#include <QEvent>
#include <QPainter>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

qreal AppPageTransitionsBuilder::opacityAt(qreal t) { return MotionCurves::standard().valueForProgress(qBound(0.0, t, 1.0)); }

// For a page 1000 px wide the offset is -40 px while the eased value is 0, -20 px where it reaches
// 0.5 and 0 at 1.
qreal AppPageTransitionsBuilder::offsetAt(qreal t, int width) { return kStartOffset * width * (1 - opacityAt(t)); }

void AppPageTransitionsBuilder::enter(QWidget* page) {
  if (page == nullptr || page->parentWidget() == nullptr) return;
  if (MotionClock::instance().mode() == MotionClock::Mode::Instant) return;
  // A page that enters again while its entrance runs keeps the one cover.
  for (auto* cover : page->parentWidget()->findChildren<PageEntrance*>(Qt::FindDirectChildrenOnly))
    if (cover->page() == page) return;
  new PageEntrance(page);
}

PageEntrance::PageEntrance(QWidget* page)
    : QWidget(page->parentWidget()), page_(page), clock_(new MotionAnimation(AppPageTransitionsBuilder::kDurationMs, this)) {
  setObjectName(QStringLiteral("pageEntrance"));
  // Clicks reach the page below while it enters.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(page->geometry());
  page->installEventFilter(this);
  connect(clock_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(clock_, &QAbstractAnimation::finished, this, &QObject::deleteLater);
  raise();
  show();
  clock_->play();
  // The picture is taken once the page has had its layout (after the events already posted).
  QMetaObject::invokeMethod(this, &PageEntrance::capture, Qt::QueuedConnection);
}

qreal PageEntrance::t() const { return clock_->t(); }

void PageEntrance::capture() {
  // The page may have been deleted between the posting of this call and its delivery.
  if (!page_) return;
  setGeometry(page_->geometry());
  picture_ = page_->grab();
  update();
}

bool PageEntrance::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_) {
    switch (event->type()) {
      case QEvent::Hide:
      case QEvent::Destroy:
      case QEvent::DeferredDelete:
        // Deferred because this object is still inside its own event filter; a second request does
        // no harm.
        deleteLater();
        break;
      case QEvent::Resize:
      case QEvent::Move:
        setGeometry(page_->geometry());
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void PageEntrance::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Filled even while there is no picture yet, so the page below does not show at full strength
  // ahead of its fade.
  painter.fillRect(rect(), AppColors::background.resolved());
  if (picture_.isNull()) return;
  const qreal t = clock_->t();
  painter.setOpacity(AppPageTransitionsBuilder::opacityAt(t));
  painter.drawPixmap(QPointF(AppPageTransitionsBuilder::offsetAt(t, width()), 0), picture_);
}

}  // namespace brivel
