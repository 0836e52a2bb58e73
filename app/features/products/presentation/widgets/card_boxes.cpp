/*
 * Lays out nested rows and columns of QLayoutItems from a flat table of boxes, in which box 0 is
 * the outermost. Size questions climb the tree: measure() asks a box's entries, nested boxes
 * included, and keeps the answer until invalidate(). Placement goes down it: placeBox() copies the
 * kept slots, lets distributeCardSpace() set positions and sizes, and passes the rectangles to
 * items or nested boxes. The sharing takes one of three ways, depending on whether the room is
 * short of the minimums, short of the hints, or enough for both.
 */
#include "app/features/products/presentation/widgets/card_boxes.h"

#include <QStyle>
#include <QVarLengthArray>
#include <QWidget>

#include <algorithm>

namespace brivel {

namespace {

// Shares are counted in 1/256 of a pixel and rounded half up (towards zero below it), so that
// the pixels rounding leaves over fall where a box layout puts them.
using Share = qint64;
Share share(int pixels) { return Share(pixels) * 256; }
int pixelsOf(Share value) { return value % 256 < 128 ? int(value / 256) : int(value / 256) + 1; }

// A stretching entry asks for no more than its minimum before the stretch is shared.
int wanted(const CardBoxSlot& slot) { return slot.stretch > 0 ? slot.minimum : slot.hint; }

// Below the minimums: every entry is cut to one common cap, the largest first, the cap found
// so that the entries fill the room exactly.
void shareBelowMinimums(CardBoxSlot* slots, int count, int room) {
  // Raises the cap through the sorted minimums until the entries, cut to it, would use up the
  // room. Minimums 10, 20 and 50 in a room of 45: cap 10 uses 30, cap 20 uses 10 + 2 * 20 = 50,
  // and the search stops.
  QVarLengthArray<int, 16> minimums;
  for (int i = 0; i < count; ++i) minimums.append(slots[i].minimum);
  std::sort(minimums.begin(), minimums.end());
  int below = 0;
  int index = 0;
  int used = 0;
  int cap = 0;
  while (index < count && used < room) {
    cap = minimums[index];
    used = below + cap * (count - index);
    below += cap;
    ++index;
  }
  // Steps back to the entry that set the cap, so capped is at least 1 and the divisions below have
  // no zero. In the example over is 5 and capped 2: top is 18, one odd pixel is left, and the
  // sizes become 10, 17 and 18.
  --index;
  const int over = used - room;
  const int capped = count - index;
  const int each = over / capped;
  const int odd = over % capped;
  const int top = cap - each;
  int carried = 0;
  for (int i = 0; i < count; ++i) {
    int limit = top;
    carried += odd;
    if (carried >= capped) {
      --limit;
      carried -= capped;
    }
    slots[i].size = std::min(slots[i].minimum, limit);
  }
}

// Between the minimums and the hints: each entry not already at its minimum gives up an equal
// share of the shortfall; one that would drop below its minimum is held there and the rest share
// again.
void shareBelowHints(CardBoxSlot* slots, bool* done, int count, int room, int hints) {
  int open = count;
  int shortfall = hints - room;
  for (int i = 0; i < count; ++i) {
    if (slots[i].minimum >= wanted(slots[i])) {
      slots[i].size = wanted(slots[i]);
      done[i] = true;
      --open;
    }
  }
  bool settled = open == 0;
  while (!settled) {
    settled = true;
    const Share whole = share(shortfall);
    Share given = 0;
    for (int i = 0; i < count; ++i) {
      if (done[i]) continue;
      given += whole / open;
      const int cut = pixelsOf(given);
      slots[i].size = wanted(slots[i]) - cut;
      given -= share(cut);
      if (slots[i].size < slots[i].minimum) {
        done[i] = true;
        slots[i].size = slots[i].minimum;
        settled = false;
        // What this entry could give leaves the shortfall, and the pass starts over because the
        // sizes set before it used the old share. Two entries of 40 with minimums 35 and 10 in a
        // room of 60: the cut is 10 each, the first is held at 35, and the second then takes the
        // remaining 15 and ends at 25.
        shortfall -= wanted(slots[i]) - slots[i].minimum;
        --open;
        break;
      }
    }
  }
}

// Beyond the hints: returns the room no entry took.
int shareBeyondHints(CardBoxSlot* slots, bool* done, int count, int room, int stretches, int expanding, bool onlyPlainEmpty) {
  int open = count;
  // Settles an entry and takes its size, stretch and expansion out of the totals, so the next pass
  // divides what is left among the open entries.
  const auto hold = [&](int i, int size) {
    slots[i].size = size;
    done[i] = true;
    room -= size;
    stretches -= slots[i].stretch;
    if (slots[i].expansive) --expanding;
    --open;
  };
  // Entries that cannot grow past their wanted size are settled first. Empty ones without stretch
  // or expansion are too, unless the whole list is like that, in which case they share the room.
  for (int i = 0; i < count; ++i) {
    const CardBoxSlot& s = slots[i];
    if (s.maximum <= wanted(s) || (!onlyPlainEmpty && s.empty && !s.expansive && s.stretch == 0)) hold(i, wanted(s));
  }
  int unused = room;
  int surplus = 0;
  int deficit = 0;
  do {
    surplus = deficit = 0;
    const Share whole = share(room);
    Share given = 0;
    for (int i = 0; i < count; ++i) {
      if (done[i]) continue;
      unused = 0;
      // Stretch decides if any is left, then expansion, then equal parts. An entry without stretch
      // gets 0 beside one that has it, falls short, and is settled at its wanted size: a plain 30
      // next to an unlimited stretching entry in a room of 100 ends as 30 and 70.
      if (stretches > 0) given += (whole * slots[i].stretch) / stretches;
      else if (expanding > 0) given += (whole * (slots[i].expansive ? 1 : 0)) / expanding;
      else given += whole * 1 / open;
      const int size = pixelsOf(given);
      slots[i].size = size;
      // The rounding error is carried on: 5 pixels for two equal entries are 2.5 each, the first
      // rounds to 3, and the 0.5 too much comes off the second, which gets 2.
      given -= share(size);
      if (size < wanted(slots[i])) deficit += wanted(slots[i]) - size;
      else if (size > slots[i].maximum) surplus += size - slots[i].maximum;
    }
    // The larger misfit is settled first, since its correction changes what the others get. When
    // both are equal, the pixels one side gains are those the other gives up, so the open entries
    // keep their sizes and the loop may end.
    if (deficit > 0 && surplus <= deficit)
      for (int i = 0; i < count; ++i)
        if (!done[i] && slots[i].size < wanted(slots[i])) hold(i, wanted(slots[i]));
    if (surplus > 0 && surplus >= deficit)
      for (int i = 0; i < count; ++i)
        if (!done[i] && slots[i].size > slots[i].maximum) hold(i, slots[i].maximum);
  } while (open > 0 && surplus != deficit);
  return open == 0 ? room : unused;
}

}  // namespace

void distributeCardSpace(CardBoxSlot* slots, int count, int pos, int space) {
  int hints = 0;
  int minimums = 0;
  int stretches = 0;
  int spacings = 0;
  int gaps = 0;
  int expanding = 0;
  bool onlyPlainEmpty = true;
  // The spacing of the latest shown entry, held back until another shown entry follows; three
  // shown entries with a spacing of 8 count 2 gaps and 16 pixels.
  int pending = -1;
  for (int i = 0; i < count; ++i) {
    const CardBoxSlot& s = slots[i];
    hints += wanted(s);
    minimums += s.minimum;
    stretches += s.stretch;
    if (!s.empty) {
      // The gap after the last shown entry is not counted.
      if (pending >= 0) {
        spacings += pending;
        ++gaps;
      }
      pending = s.spacing;
    }
    if (s.expansive) ++expanding;
    onlyPlainEmpty = onlyPlainEmpty && s.empty && !s.expansive && s.stretch <= 0;
  }
  QVarLengthArray<bool, 16> done(count);
  std::fill(done.begin(), done.end(), false);
  int unused = 0;
  if (space < minimums + spacings) shareBelowMinimums(slots, count, space - spacings);
  else if (space < hints + spacings) shareBelowHints(slots, done.data(), count, space - spacings, hints);
  else unused = shareBeyondHints(slots, done.data(), count, space - spacings, stretches, expanding, onlyPlainEmpty);
  // Room nobody may take is spread over the gaps and both ends.
  const int extra = unused / (gaps + 2);
  // One shown entry limited to 50 in a room of 100 leaves 50 unused; with no gaps that is halved,
  // so the entry starts 25 in and stands centred.
  int at = pos + extra;
  for (int i = 0; i < count; ++i) {
    slots[i].pos = at;
    at += slots[i].size;
    if (!slots[i].empty) at += slots[i].spacing + extra;
  }
}

void CardBoxes::clear() {
  boxes_.clear();
  measures_.clear();
  placed_.clear();
}

int CardBoxes::addBox(bool horizontal, int spacing, QMargins margins) {
  boxes_.push_back(Box{horizontal, spacing, margins, {}});
  measures_.emplace_back();
  placed_.emplace_back();
  return int(boxes_.size()) - 1;
}

void CardBoxes::addItem(int box, QLayoutItem* item, int stretch) {
  boxes_[size_t(box)].cells.push_back(Cell{item, -1, stretch});
  // Drops the measure of this box but not of a box around it: an entry added after sizes were
  // asked needs invalidate() before the outer box counts it.
  measures_[size_t(box)].ready = false;
}

// A null item marks the entry as a nested box, which the cell functions test. The child has to be
// an index from addBox() and must not lead back to this box, or measure() would call itself
// without end.
void CardBoxes::addChild(int box, int child, int stretch) {
  boxes_[size_t(box)].cells.push_back(Cell{nullptr, child, stretch});
  measures_[size_t(box)].ready = false;
}

void CardBoxes::invalidate() {
  for (Measure& m : measures_) m.ready = false;
}

QSize CardBoxes::cellHint(const Cell& cell) const { return cell.item ? cell.item->sizeHint() : measure(cell.box).hint; }

QSize CardBoxes::cellMinimum(const Cell& cell) const { return cell.item ? cell.item->minimumSize() : measure(cell.box).minimum; }

QSize CardBoxes::cellMaximum(const Cell& cell) const {
  // A box sums its entries' maximums, so two unlimited ones reach twice QLAYOUTSIZE_MAX; the cut
  // keeps a nested box from passing that on.
  return cell.item ? cell.item->maximumSize() : measure(cell.box).maximum.boundedTo(QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX));
}

Qt::Orientations CardBoxes::cellExpanding(const Cell& cell) const { return cell.item ? cell.item->expandingDirections() : measure(cell.box).expanding; }

bool CardBoxes::cellEmpty(const Cell& cell) const { return cell.item ? cell.item->isEmpty() : measure(cell.box).empty; }

bool CardBoxes::cellHasHeightForWidth(const Cell& cell) const {
  return cell.item ? cell.item->hasHeightForWidth() : measure(cell.box).heightForWidth;
}

int CardBoxes::cellHeightForWidth(const Cell& cell, int width) const {
  return cell.item ? cell.item->heightForWidth(width) : boxHeightForWidth(cell.box, width);
}

int CardBoxes::cellHeightAt(const Cell& cell, int width) const {
  return cellHasHeightForWidth(cell) ? cellHeightForWidth(cell, width) : cellHint(cell).height();
}

const CardBoxes::Measure& CardBoxes::measure(int index) const {
  Measure& m = measures_[size_t(index)];
  if (m.ready) return m;
  const Box& box = boxes_[size_t(index)];
  const bool across = box.horizontal;
  // Along the box the entries add up; across it the widest (or tallest) counts.
  int maxAlong = 0;
  int maxAcross = QLAYOUTSIZE_MAX;
  int minAlong = 0;
  int minAcross = 0;
  int hintAlong = 0;
  int hintAcross = 0;
  bool expandAlong = false;
  bool expandAcross = false;
  m.heightForWidth = false;
  m.empty = true;
  m.slots.assign(box.cells.size(), CardBoxSlot{});
  int previousShown = -1;
  for (size_t i = 0; i < box.cells.size(); ++i) {
    const Cell& cell = box.cells[i];
    const QSize max = cellMaximum(cell);
    const QSize min = cellMinimum(cell);
    const QSize hint = cellHint(cell);
    const Qt::Orientations expanding = cellExpanding(cell);
    const bool empty = cellEmpty(cell);
    int spacing = 0;
    if (!empty) {
      // Spacing is stored with the shown entry before the current one, so the last shown entry has
      // none. With the middle one of three hidden and a spacing of 8, the first slot gets 8 and
      // the box counts it once.
      spacing = previousShown >= 0 ? box.spacing : 0;
      if (previousShown >= 0) m.slots[size_t(previousShown)].spacing = spacing;
      previousShown = int(i);
      m.empty = false;
    }
    const Qt::Orientation along = across ? Qt::Horizontal : Qt::Vertical;
    const auto alongOf = [across](QSize s) { return across ? s.width() : s.height(); };
    const auto acrossOf = [across](QSize s) { return across ? s.height() : s.width(); };
    const bool expand = (expanding & along) || cell.stretch > 0;
    expandAlong = expandAlong || expand;
    maxAlong += spacing + alongOf(max);
    minAlong += spacing + alongOf(min);
    hintAlong += spacing + alongOf(hint);
    // A hidden widget does not limit the box across; of the others, the last one shown does
    // unless one expands.
    if (!(empty && cell.item && cell.item->widget())) {
      const bool boxExpands = expanding & (across ? Qt::Vertical : Qt::Horizontal);
      // Until an entry expands, a shown one overwrites the limit; from then on expanding ones
      // count and the largest wins. Plain limits of 200 and 300 give 300, an expanding 250 after
      // them gives 250, and an expanding 400 then gives 400.
      if (expandAcross) {
        if (boxExpands) maxAcross = std::max(maxAcross, acrossOf(max));
      } else if (boxExpands || !empty || maxAcross == 0) {
        maxAcross = acrossOf(max);
      } else {
        maxAcross = std::min(maxAcross, acrossOf(max));
      }
      expandAcross = expandAcross || boxExpands;
    }
    minAcross = std::max(minAcross, acrossOf(min));
    hintAcross = std::max(hintAcross, acrossOf(hint));
    CardBoxSlot& slot = m.slots[i];
    slot.hint = alongOf(hint);
    slot.maximum = alongOf(max);
    slot.minimum = alongOf(min);
    slot.expansive = expand;
    // An entry added without stretch falls back on its widget's size policy. That value shares
    // room inside this box but, unlike the entry's own stretch, does not make the box expand.
    int stretch = cell.stretch;
    if (stretch == 0 && cell.item && cell.item->widget())
      stretch = across ? cell.item->widget()->sizePolicy().horizontalStretch() : cell.item->widget()->sizePolicy().verticalStretch();
    slot.stretch = stretch;
    slot.empty = empty;
    m.heightForWidth = m.heightForWidth || cellHasHeightForWidth(cell);
  }
  const auto sized = [across](int along, int acrossSize) { return across ? QSize(along, acrossSize) : QSize(acrossSize, along); };
  m.expanding = across ? ((expandAlong ? Qt::Horizontal : Qt::Orientations()) | (expandAcross ? Qt::Vertical : Qt::Orientations()))
                       : ((expandAlong ? Qt::Vertical : Qt::Orientations()) | (expandAcross ? Qt::Horizontal : Qt::Orientations()));
  const QSize margins(box.margins.left() + box.margins.right(), box.margins.top() + box.margins.bottom());
  m.minimum = sized(minAlong, minAcross);
  m.maximum = sized(maxAlong, maxAcross).expandedTo(m.minimum);
  m.hint = sized(hintAlong, hintAcross).expandedTo(m.minimum).boundedTo(m.maximum);
  m.minimum += margins;
  m.maximum += margins;
  m.hint += margins;
  m.hfwWidth = -1;
  m.ready = true;
  return m;
}

int CardBoxes::boxHeightForWidth(int index, int width) const {
  const Measure& m = measure(index);
  if (!m.heightForWidth) return -1;
  const Box& box = boxes_[size_t(index)];
  const int inner = width - box.margins.left() - box.margins.right();
  Measure& kept = measures_[size_t(index)];
  // One width is remembered with its height, so asking again for the same width needs no new pass
  // through the entries.
  if (inner != kept.hfwWidth) {
    int height = 0;
    if (box.horizontal) {
      // The widths the row would give, and the tallest entry at its width.
      std::vector<CardBoxSlot> slots = m.slots;
      distributeCardSpace(slots.data(), int(slots.size()), 0, inner);
      for (size_t i = 0; i < slots.size(); ++i) height = std::max(height, cellHeightAt(box.cells[i], slots[i].size));
    } else {
      for (size_t i = 0; i < box.cells.size(); ++i) height += cellHeightAt(box.cells[i], inner) + m.slots[i].spacing;
    }
    kept.hfwWidth = inner;
    kept.hfwHeight = height;
  }
  return kept.hfwHeight + box.margins.top() + box.margins.bottom();
}

QSize CardBoxes::sizeHint() const {
  if (boxes_.empty()) return {};
  QSize s = measure(0).hint;
  if (measure(0).heightForWidth) s.setHeight(boxHeightForWidth(0, s.width()));
  return s;
}

QSize CardBoxes::minimumSize() const { return boxes_.empty() ? QSize() : measure(0).minimum; }

int CardBoxes::heightForWidth(int width) const { return boxes_.empty() ? -1 : boxHeightForWidth(0, width); }

void CardBoxes::setGeometry(const QRect& rect, Qt::LayoutDirection direction) {
  if (!boxes_.empty()) placeBox(0, rect, direction);
}

void CardBoxes::placeCell(const Cell& cell, const QRect& rect, Qt::LayoutDirection direction) {
  if (cell.item) cell.item->setGeometry(rect);
  else placeBox(cell.box, rect, direction);
}

void CardBoxes::placeBox(int index, const QRect& rect, Qt::LayoutDirection direction) {
  placed_[size_t(index)] = rect;
  const Measure& m = measure(index);
  const Box& box = boxes_[size_t(index)];
  const QRect inner = rect.marginsRemoved(box.margins);
  std::vector<CardBoxSlot> slots = m.slots;
  if (m.heightForWidth && !box.horizontal) {
    // A column asks its entries their height at the width they get.
    for (size_t i = 0; i < slots.size(); ++i) {
      const Cell& cell = box.cells[i];
      if (!cellHasHeightForWidth(cell)) continue;
      const int width = std::clamp(inner.width(), cellMinimum(cell).width(), std::max(cellMinimum(cell).width(), cellMaximum(cell).width()));
      // Both values are set because wanted() reads the minimum of a stretching entry and the hint
      // of another. The raised minimum also keeps the entry from being cut below this height while
      // the minimums fit.
      slots[i].hint = slots[i].minimum = cellHeightForWidth(cell, width);
    }
  }
  distributeCardSpace(slots.data(), int(slots.size()), box.horizontal ? inner.x() : inner.y(), box.horizontal ? inner.width() : inner.height());
  // Rows are mirrored; a column just passes the direction on to the rows inside it. In a row 100
  // wide starting at 0, right() is 99, so an entry at 10 with width 20 moves to 0 + 99 - 10 - 20 +
  // 1 = 70 and ends 10 pixels from the right edge.
  const bool mirrored = box.horizontal && direction == Qt::RightToLeft;
  for (size_t i = 0; i < slots.size(); ++i) {
    const CardBoxSlot& s = slots[i];
    QRect to;
    if (!box.horizontal) to = QRect(inner.x(), s.pos, inner.width(), s.size);
    else if (mirrored) to = QRect(inner.left() + inner.right() - s.pos - s.size + 1, inner.y(), s.size, inner.height());
    else to = QRect(s.pos, inner.y(), s.size, inner.height());
    placeCell(box.cells[i], to, direction);
  }
}

}  // namespace brivel
