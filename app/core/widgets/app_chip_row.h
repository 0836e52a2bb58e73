// A row of chips or filter boxes that scrolls sideways, with a gutter before the first and after
// the last child. Inside AppPage the gutter becomes the page's side padding, so the row runs to
// the window's edges while its first chip lines up with the page's text.
#pragma once

#include <QList>
#include <QScrollArea>

namespace brivel {

class AppChipRow : public QScrollArea {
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

 private:
  QList<QWidget*> children_;
  int gutter_;
};

}  // namespace brivel
