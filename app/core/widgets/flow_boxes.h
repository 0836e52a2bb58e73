// The rows of a flow (AppFlow, and layouts that place painted chips the same way).
#pragma once

#include <QRect>
#include <QSize>

namespace brivel {

// Places `count` boxes of `sizes` in rows that wrap at `width`, `gap` apart both ways, from the
// start side (the right when `rtl`); a box wider than a row is narrowed to it. Returns the height;
// `placed` (when given, `count` long) gets each box, `rows` how many rows they take.
int flowBoxes(const QSize* sizes, int count, int width, int gap, bool rtl, QRect* placed = nullptr, int* rows = nullptr);

}  // namespace brivel
