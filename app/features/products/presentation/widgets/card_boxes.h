// Rows and columns of layout items as plain data, sized and placed by the rules Qt's box layouts
// apply (hints, limits, stretch, spacing, margins, height for width, a right-to-left host's
// mirrored rows), to the pixel. A recycled card describes its parts anew at every bind: made as
// nested QBoxLayouts, that cost a layout object per box and a full activation through Qt's
// layout machinery every time the card was measured or placed; here a bind fills a few vectors.
#pragma once

#include <QLayoutItem>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <vector>

namespace brivel {

// Shares `space` out over `slots[0..count)` from `pos` as a box layout does: short of the minimums
// the largest give way first, short of the hints each gives up an equal share, and room beyond the
// hints goes by stretch, else to the expanding entries, else to every entry that may grow; an
// entry that would pass its maximum or fall below its hint is held there.
struct CardBoxSlot {
  int hint = 0;
  int minimum = 0;
  int maximum = 0;
  int stretch = 0;
  int spacing = 0;
  bool expansive = false;
  bool empty = false;
  int size = 0;
  int pos = 0;
};
void distributeCardSpace(CardBoxSlot* slots, int count, int pos, int space);

class CardBoxes {
 public:
  // A box's entry: a leaf item (not owned) or a nested box.
  struct Cell {
    QLayoutItem* item = nullptr;
    int box = -1;
    int stretch = 0;
  };
  struct Box {
    bool horizontal = false;
    int spacing = 0;
    QMargins margins;
    std::vector<Cell> cells;
  };

  // Drops every box (the root included); the leaves are the caller's.
  void clear();
  // A new box; the first one made is the root. Returns its index.
  int addBox(bool horizontal, int spacing, QMargins margins = {});
  void addItem(int box, QLayoutItem* item, int stretch = 0);
  void addChild(int box, int child, int stretch = 0);
  // Items added to a box after it was measured are measured anew.
  void invalidate();

  bool isEmpty() const { return boxes_.empty(); }
  const Box& box(int index) const { return boxes_[size_t(index)]; }
  int boxCount() const { return int(boxes_.size()); }

  // Of the root, as a widget whose layout it were would answer.
  QSize sizeHint() const;
  QSize minimumSize() const;
  int heightForWidth(int width) const;
  // Places every item inside `rect` of a host laid out in `direction`.
  void setGeometry(const QRect& rect, Qt::LayoutDirection direction);
  // Where box `index` was placed last.
  QRect geometry(int index) const { return placed_[size_t(index)]; }

 private:
  struct Measure {
    bool ready = false;
    std::vector<CardBoxSlot> slots;
    QSize hint, minimum, maximum;
    Qt::Orientations expanding;
    bool heightForWidth = false;
    bool empty = true;
    int hfwWidth = -1;
    int hfwHeight = 0;
  };

  const Measure& measure(int index) const;
  int boxHeightForWidth(int index, int width) const;
  void placeBox(int index, const QRect& rect, Qt::LayoutDirection direction);

  QSize cellHint(const Cell& cell) const;
  QSize cellMinimum(const Cell& cell) const;
  QSize cellMaximum(const Cell& cell) const;
  Qt::Orientations cellExpanding(const Cell& cell) const;
  bool cellEmpty(const Cell& cell) const;
  bool cellHasHeightForWidth(const Cell& cell) const;
  int cellHeightForWidth(const Cell& cell, int width) const;
  // Its height for width, else its hint's height.
  int cellHeightAt(const Cell& cell, int width) const;
  void placeCell(const Cell& cell, const QRect& rect, Qt::LayoutDirection direction);

  std::vector<Box> boxes_;
  mutable std::vector<Measure> measures_;
  std::vector<QRect> placed_;
};

}  // namespace brivel
