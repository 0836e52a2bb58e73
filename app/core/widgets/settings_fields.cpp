/*
 * Places fields in one or two columns by hand, without a layout object. One routine, flow, both
 * measures and places, so the height reported to the parent matches the one used.
 */
#include "app/core/widgets/settings_fields.h"

#include <QEvent>
#include <QStyle>

#include <algorithm>

#include "app/core/widgets/virtual_rows.h"

namespace brivel {

SettingsFields::SettingsFields(QList<QWidget*> children, QWidget* parent) : QWidget(parent), children_(std::move(children)) {
  setObjectName(QStringLiteral("settingsFields"));
  for (QWidget* child : children_) child->setParent(this);
}

// At width 732 each field gets (732 - 16) / 2 = 358 px and the second starts at x = 374. A line is
// as high as its tallest field, and the last one adds no gap.
int SettingsFields::flow(int width, bool place) const {
  const int w = fieldWidth(width);
  const int perLine = width >= kTwoColumnWidth ? 2 : 1;
  int y = 0;
  for (int i = 0; i < children_.size(); i += perLine) {
    int lineHeight = 0;
    for (int k = 0; k < perLine && i + k < children_.size(); ++k) {
      QWidget* field = children_[i + k];
      lineHeight = std::max(lineHeight, naturalHeight(field, w));
    }
    for (int k = 0; place && k < perLine && i + k < children_.size(); ++k) {
      QWidget* field = children_[i + k];
      const int h = naturalHeight(field, w);
      const QRect box(k * (w + kGap), y, w, h);
      // Mirrors the box for right-to-left layouts, where the first field stands on the right.
      field->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
    }
    y += lineHeight + (i + perLine < children_.size() ? kGap : 0);
  }
  return y;
}

int SettingsFields::heightForWidth(int width) const { return flow(width, false); }

QSize SettingsFields::sizeHint() const {
  // A width to measure with before the widget has one.
  const int w = width() > 0 ? width() : 360;
  return {w, heightForWidth(w)};
}

bool SettingsFields::event(QEvent* event) {
  // Arrives when a child's size hint changes: the fields are placed anew and the parent is told of
  // the new height.
  if (event->type() == QEvent::LayoutRequest) {
    flow(width(), true);
    updateGeometry();
  }
  return QWidget::event(event);
}

void SettingsFields::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  flow(width(), true);
}

}  // namespace brivel
