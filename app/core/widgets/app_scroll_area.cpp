#include "app/core/widgets/app_scroll_area.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace brivel {

bool AppScrollArea::event(QEvent* event) {
  if (event->type() == QEvent::StyleChange && !isVisible()) {
    measurePending_ = true;
    // The frame and the bars follow the style now; only the widget's measuring waits.
    return QAbstractScrollArea::event(event);
  }
  if (event->type() == QEvent::Show && measurePending_) {
    measurePending_ = false;
    foreseeVerticalBar();
    QEvent change(QEvent::StyleChange);
    QScrollArea::event(&change);
  }
  if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) foreseeVerticalBar();
  return QScrollArea::event(event);
}

void AppScrollArea::foreseeVerticalBar() {
  QWidget* content = widget();
  if (!content || !widgetResizable() || verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded) return;
  // The same rule the scroller applies once laid out: a bar when the widget is taller than the
  // viewport at its full width.
  const QSize room = maximumViewportSize();
  const int width = std::clamp(room.width(), content->minimumSizeHint().width(), content->maximumWidth());
  const int height = std::max(content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height(),
                              content->minimumSizeHint().height());
  QScrollBar* bar = verticalScrollBar();
  const bool needed = height > room.height();
  if (needed == (bar->maximum() > bar->minimum())) return;
  // Only the need changes here; the scroller sets the real range when it sizes the widget.
  bar->setRange(0, needed ? height - room.height() : 0);
}

}  // namespace brivel
