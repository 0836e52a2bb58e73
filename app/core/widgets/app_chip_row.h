// A row of chips or filter boxes that scrolls sideways (a vertical or horizontal wheel, or a
// drag that starts anywhere on the row), with a gutter before the first and after the last child. Inside AppPage the gutter becomes the page's side padding, so the row runs to
// the window's edges while its first chip lines up with the page's text.
#pragma once

#include <QList>
#include "app/core/widgets/app_scroll_area.h"

#include <optional>

namespace brivel {

class AppChipRow : public AppScrollArea {
  Q_OBJECT
 public:
  static constexpr int kChipHeight = 32;
  static constexpr int kFilterBoxHeight = 92;
  static constexpr int kGap = 8;

  // Owns `children`.
  AppChipRow(QList<QWidget*> children, int gutter = 20, int height = kChipHeight, QWidget* parent = nullptr);

  // The same row with another gutter (a widget cannot be copied, so this one changes and is
  // returned).
  AppChipRow* withGutter(int gutter);
  int gutter() const { return gutter_; }
  const QList<QWidget*>& children() const { return children_; }

 protected:
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void watch(QWidget* widget);
  // Scrolls so that `child` is wholly in view, with a gap's room beside it.
  void bringIntoView(QWidget* child);
  // Moves the content `dx` pixels to the right on screen, in either direction of the row.
  void moveContent(int dx);

  QList<QWidget*> children_;
  int gutter_;
  // A press on the row: where it began and the scroll position then; `dragging` once it moved
  // far enough sideways to be a drag rather than a tap.
  std::optional<QPoint> pressAt_;
  int pressScroll_ = 0;
  bool dragging_ = false;
  bool releasing_ = false;
};

}  // namespace brivel
