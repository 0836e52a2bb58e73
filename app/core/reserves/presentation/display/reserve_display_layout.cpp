/*
 * Pure size and grouping arithmetic for the reserve views, with no widgets involved.
 */
#include "app/core/reserves/presentation/display/reserve_display_layout.h"

#include <algorithm>

namespace brivel {

int reserveHeroPictureWidth(int available, int count) {
  // One picture fills the width; several go two abreast from 560 (274 each), or at 78% below that.
  if (count <= 1) return available;
  if (available >= 560) return (available - 12) / 2;
  return int(available * 0.78);
}

int reserveSummaryColumns(int width) { return std::clamp(width / 230, 2, 6); }

double reserveSummaryTileWidth(int width) {
  const int columns = reserveSummaryColumns(width);
  return (width - (columns - 1) * 12.0) / columns;
}

// Rows hold indices into `actions`. Primaries come first, one per row, then the others in pairs:
// with only index 1 primary of four, {1}, {0, 2}, {3}.
QList<ReserveActionRow> reserveActionRows(const QList<ReserveActionFlags>& actions) {
  QList<ReserveActionRow> rows;
  QList<int> others;
  for (int i = 0; i < actions.size(); ++i) {
    if (actions[i].primary) {
      rows.append(ReserveActionRow{QList<int>{i}, true});
    } else {
      others.append(i);
    }
  }
  for (int i = 0; i < others.size(); i += 2) {
    ReserveActionRow row;
    row.actions.append(others[i]);
    if (i + 1 < others.size()) row.actions.append(others[i + 1]);
    rows.append(row);
  }
  return rows;
}

}  // namespace brivel
