/*
 * Flows child widgets into lines at their hinted sizes. One pass, arrange, does both jobs: the
 * size queries run it to measure the height, and a resize runs it again to place the children.
 * Sharing the pass keeps the reported height equal to the one really used.
 */
#include "app/core/widgets/app_wrap_row.h"

#include <QSizePolicy>

#include <algorithm>

namespace brivel {

AppWrapRow::AppWrapRow(int gap, QWidget* parent) : QWidget(parent), gap_(gap) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void AppWrapRow::add(QWidget* widget) {
  widget->setParent(this);
  items_.append(widget);
  updateGeometry();
}

QSize AppWrapRow::sizeHint() const {
  int width = 0;
  for (const QWidget* w : items_) width += w->sizeHint().width() + gap_;
  width = std::max(0, width - gap_);
  return {width, heightForWidth(width)};
}

QSize AppWrapRow::minimumSizeHint() const {
  int widest = 0;
  for (const QWidget* w : items_) widest = std::max(widest, w->sizeHint().width());
  return {widest, heightForWidth(widest)};
}

void AppWrapRow::resizeEvent(QResizeEvent*) { arrange(width(), true); }

int AppWrapRow::arrange(int width, bool place) const {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int x = 0, y = 0, line = 0;
  for (QWidget* w : items_) {
    const QSize s = w->sizeHint();
    // With width 100 and gap 8, widgets 60 and 40 wide wrap, since 68 + 40 exceeds 100. At x 0 an
    // overwide widget stays put, so no empty line precedes it.
    if (x > 0 && x + s.width() > width) {
      x = 0;
      y += line + gap_;
      line = 0;
    }
    if (place) w->setGeometry(rtl ? width - x - s.width() : x, y, s.width(), s.height());
    x += s.width() + gap_;
    line = std::max(line, s.height());
  }
  return y + line;
}

}  // namespace brivel
