#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/flow_boxes.h"

#include <QVarLengthArray>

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

int flowBoxes(const QSize* sizes, int count, int width, int gap, bool rtl, QRect* placed, int* rows) {
  int x = 0, y = 0, row = 0, made = 0;
  for (int i = 0; i < count; ++i) {
    QSize s = sizes[i];
    s.setWidth(std::min(s.width(), std::max(1, width)));
    if (x > 0 && x + s.width() > width) {
      x = 0;
      y += row + gap;
      row = 0;
    }
    if (x == 0) ++made;
    if (placed) placed[i] = QRect(rtl ? width - x - s.width() : x, y, s.width(), s.height());
    x += s.width() + gap;
    row = std::max(row, s.height());
  }
  if (rows) *rows = made;
  return made == 0 ? 0 : y + row;
}

int AppFlow::place(int width, bool apply, int* rows) const {
  QVarLengthArray<QWidget*, 8> shown;
  QVarLengthArray<QSize, 8> sizes;
  for (QWidget* w : items_) {
    if (w->isHidden()) continue;
    shown.append(w);
    sizes.append(w->sizeHint());
  }
  QVarLengthArray<QRect, 8> placed(apply ? sizes.size() : 0);
  const int height = flowBoxes(sizes.data(), int(sizes.size()), width, gap_, layoutDirection() == Qt::RightToLeft, apply ? placed.data() : nullptr, rows);
  for (qsizetype i = 0; i < placed.size(); ++i) shown[i]->setGeometry(placed[i]);
  return height;
}

}  // namespace brivel
