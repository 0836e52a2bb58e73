#include "app/core/widgets/app_scroll_area.h"

#include <QEvent>

namespace brivel {

bool AppScrollArea::event(QEvent* event) {
  if (event->type() == QEvent::StyleChange && !isVisible()) {
    measurePending_ = true;
    // The frame and the bars follow the style now; only the widget's measuring waits.
    return QAbstractScrollArea::event(event);
  }
  if (event->type() == QEvent::Show && measurePending_) {
    measurePending_ = false;
    QEvent change(QEvent::StyleChange);
    QScrollArea::event(&change);
  }
  return QScrollArea::event(event);
}

}  // namespace brivel
