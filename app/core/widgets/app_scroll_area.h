// A QScrollArea that measures its widget only once it is shown.
//
// QScrollArea measures its widget on every style change, and measuring polishes the widget with
// all its children. A page is built before it has a place and then moved into its wrappers and the
// router's stack; each move sends a style change down the tree, so a plain scroller would polish
// its whole content while detached, and every later move would match the style sheet again for
// each of those widgets. Hidden, this one leaves the measuring to its first show.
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
  bool measurePending_ = false;
};

}  // namespace brivel
