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
// spanning whole cells are no evidence against a grid. On a dense axis of
// four or more cells from offset 0, a few other groups may be cut too (a
// tenth of all groups, and at most half as many as there are group edges
// lying on cell edges), as tiles drawn to their cells' edges join their
// neighbours, provided lines through the cells' middles would cut more
// than twice as many groups as the cell edges do (not so in noise).
//
// Grids whose cell edges content meets on both sides in a quarter of the
// cells (their gap at most a quarter of the period; wider empty runs are
// margins inside the cells) are preferred, then grids that tile the axis
// from offset 0; the smallest such period wins. A period is refused when it
// is a multiple of the sheet's own: content only in every m-th cell, a
// finer period finding a clean line at every step inside the cells, or
// cut groups that a coarser grid would leave whole. Finally the sheet
// needs 2 x 2 cells or more (an axis of two cells whose edges no content
// meets needs three along the other, unless every cell holds one figure
// alike: frames), or a row (column) of three cells each holding one band
// of content or one such figure, and half its groups within one cell.
//
// The search tries, for each period, only the gaps and offsets that the
// empty margins allow (linear in the axis for sheets with margins of a few
// lines). A font whose glyphs keep off their cells' edges is read as cells
// of the whole period from 0, and an axis whose size is a power of two may
// end in an empty margin of any width.
//
// Two other readings follow when the groups give none: frames laid out on
// cells of a fractional size, found as a count (grid_count.h), and tiles
// that touch, found from the seams between them (grid_seams.h).

#include <string>

#include "core/background/content_rule.h"
#include "core/cut/grid_cut.h"

// Sets grid's cell size, offset and gap (or, for cells of a fractional
// size, its columns and rows) to the grid that explains the sheet and
// returns true, or leaves grid alone and returns false when none does.
// sheet is RGBA8888. When the grid was read from thinner evidence than
// usual (few alike cells, the seams of touching tiles) or another reading
// fits as well, doubt gets a few words saying so for the user; otherwise
// it is emptied.
bool DetectGrid(const Pixmap& sheet, const ContentRule& rule, GridOptions& grid, std::string* doubt = nullptr);
