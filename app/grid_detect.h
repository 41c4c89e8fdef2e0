#pragma once
// --grid auto: the cell size, offset and gap of a sheet drawn on a regular
// grid, read from the sheet itself.
//
// Each axis is read on its own, from the groups of connected content
// pixels: which columns (rows) hold no content, and how many groups a cell
// edge at each position would cut. A grid along an axis is an offset, a
// cell and a gap; it explains the axis when the margin before the first
// cell, every gap and what is left after the last cell hold no content, no
// group reaches across an edge between touching cells, and the axis ends
// where such sheets end: after the last cell, after one more gap, or after
// a margin as wide as the offset. Touching tiles that join into groups
// spanning whole cells are no evidence against a grid, and on a dense axis
// whose cells tile it exactly, a tenth of the other groups may be cut.
//
// Grids that tile the axis from offset 0 are preferred, then grids whose
// cell edges content meets at both sides in a quarter of the cells (their
// gap at most a quarter of the period); the smallest such period wins. A
// period is refused when content sits only in every m-th cell, or when a
// finer period finds a clean line at every step inside the cells: both are
// multiples of the sheet's own. Finally at least 2 x 2 cells (or a row or
// column of three whose other axis holds one band of content) and half the
// groups lying within single cells are needed.

#include <optional>

#include "app/content_rule.h"
#include "app/grid_cut.h"

// The grid that explains the sheet (its cell, offset and gap set, the rest
// default), or nothing when none does. sheet is RGBA8888.
std::optional<GridOptions> DetectGrid(const TPixmap& sheet, const ContentRule& rule);
