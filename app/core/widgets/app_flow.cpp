#include "app/core/widgets/app_flow.h"

#include <algorithm>

namespace brivel {

AppFlow::AppFlow(int gap, QWidget* parent) : QWidget(parent), gap_(gap) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void AppFlow::add(QWidget* child) {
  if (child->parentWidget() != this) child->setParent(this);
  items_.append(child);
  // A child that is not hidden on purpose shows with the flow; showing it now, before the flow
  // has its place, would polish it early and again with every move of the flow.
  const bool hiddenOnPurpose = child->testAttribute(Qt::WA_WState_Hidden) && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
  if (isVisible() || hiddenOnPurpose) child->show();
  updateGeometry();
}

int AppFlow::rowsAt(int width) const {
  int rows = 0;
  place(width, false, &rows);
  return rows;
}

int AppFlow::heightForWidth(int width) const { return place(width, false); }

QSize AppFlow::sizeHint() const {
  int wide = 0;
  for (const QWidget* w : items_) wide += w->sizeHint().width() + (wide > 0 ? gap_ : 0);
  return {wide, place(std::max(1, width() > 0 ? width() : wide), false)};
}

QSize AppFlow::minimumSizeHint() const {
  // Any width will do: the rows wrap, and a child wider than a row is narrowed.
  return {0, place(std::max(1, width()), false)};
}

void AppFlow::resizeEvent(QResizeEvent*) { place(width(), true); }

int AppFlow::place(int width, bool apply, int* rows) const {
  int x = 0, y = 0, row = 0, count = 0;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (QWidget* w : items_) {
    if (w->isHidden()) continue;
    QSize s = w->sizeHint();
    s.setWidth(std::min(s.width(), std::max(1, width)));
    if (x > 0 && x + s.width() > width) {
      x = 0;
      y += row + gap_;
      row = 0;
    }
    if (x == 0) ++count;
    if (apply) w->setGeometry(rtl ? width - x - s.width() : x, y, s.width(), s.height());
    x += s.width() + gap_;
    row = std::max(row, s.height());
  }
  if (rows) *rows = count;
  return count == 0 ? 0 : y + row;
}

}  // namespace brivel
