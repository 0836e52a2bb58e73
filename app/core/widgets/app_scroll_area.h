// A QScrollArea that measures its widget only once it is shown, and lays it out once with the
// vertical bar's room known.
//
// QScrollArea measures its widget on every style change, and measuring polishes the widget with
// all its children. A page is built before it has a place and then moved into its wrappers and the
// router's stack; each move sends a style change down the tree, so a plain scroller would polish
// its whole content while detached, and every later move would match the style sheet again for
// each of those widgets. Hidden, this one leaves the measuring to its first show.
//
// A plain scroller sizes its widget to the viewport's width first and shows a bar that became
// needed only when the loop next runs, narrowing the widget: everything in it is laid out twice
// (every card of a grid measured again). This one asks the widget's height at the full width
// before the viewport is placed, so the bar, when needed, is there for the first layout.
#pragma once

#include <QScrollArea>

namespace brivel {

class AppScrollArea : public QScrollArea {
  Q_OBJECT
 public:
  using QScrollArea::QScrollArea;

  // A style change met while hidden that is still to be measured (for tests).
  bool measurePending() const { return measurePending_; }

 protected:
  bool event(QEvent* event) override;

 private:
  // Gives the vertical bar a range (or none) from the widget's height at the viewport's full
  // width when that differs from what the bar shows, before the viewport is placed.
  void foreseeVerticalBar();

  bool measurePending_ = false;
};

}  // namespace brivel
