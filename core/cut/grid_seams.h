#pragma once
// Grids read from where the colour changes: tiles that fill their cells
// and touch their neighbours (terrain, platforms, cards) join into groups
// that say nothing of the cells, but the lines where one tile meets the
// next change colour along most of their length, and the lines inside the
// tiles do not.

#include <optional>
#include <vector>

#include "core/cut/grid_axis.h"
#include "image/pixmap.h"

// For each line between two columns (rows) of an RGBA8888 sheet, how many
// of its pixel pairs differ: columns[x] compares column x - 1 with column
// x (columns[0] is 0), rows[y] row y - 1 with row y. One pass over the
// pixels.
struct SheetSeams {
  std::vector<int32_t> columns, rows;
};
SheetSeams MeasureSeams(const Pixmap& sheet);

// The grid whose cells tile the lines from first up to end of an axis
// whose changes are given, each line length pixels long: the pattern of
// seams (lines changing along three quarters of their length or more)
// repeats with the cell, every cell holds a seam, seams are thin (a
// quarter of the cell at most), and no line is in between (changing along
// more than half its length but less than three quarters: too close to
// call). The smallest such cell wins; std::nullopt when there is none.
std::optional<AxisGrid> SeamGrid(const std::vector<int32_t>& changes, int32_t length, int32_t first, int32_t end);
