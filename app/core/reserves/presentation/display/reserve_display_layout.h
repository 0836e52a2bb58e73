// The width rules of the reserve views, apart from the widgets so that they read as numbers.
#pragma once

#include <QList>

namespace brivel {

// The package hero: one picture takes the whole width; more take half of (width − 12) from 560
// up, else 78 % of it.
int reserveHeroPictureWidth(int available, int count);

// The summary grid: width / 230 columns, kept between 2 and 6, 12 apart.
int reserveSummaryColumns(int width);
double reserveSummaryTileWidth(int width);

// The workspace: two columns and a full-window dialog from 900 up.
inline constexpr int kReserveWorkspaceWide = 900;
inline bool reserveWorkspaceIsWide(int width) { return width >= kReserveWorkspaceWide; }

// How the workspace lays out its actions: the primary ones full width, one per row, then the
// others two per row. Each row lists indices into the actions.
struct ReserveActionRow {
  QList<int> actions;
  bool fullWidth = false;
};
struct ReserveActionFlags {
  bool primary = false;
};
QList<ReserveActionRow> reserveActionRows(const QList<ReserveActionFlags>& actions);

}  // namespace brivel
