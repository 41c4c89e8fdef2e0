#pragma once
// The grid cut: fixed cells in row-major order instead of groups, for
// animation frames that must stay aligned.

#include <cstdint>

#include "core/background/content_rule.h"
#include "core/cut/cut.h"
#include "core/sprite_arena.h"

struct GridOptions {
  int32_t cellWidth = 0; // 0: no fixed cells
  int32_t cellHeight = 0;
  // Instead of fixed cells, this many columns and rows spread over the
  // sheet, or over what the offset leaves, gaps included (0: not so).
  int32_t columns = 0;
  int32_t rows = 0;
  bool detect = false; // find the cells on each sheet (--grid auto)
  bool frames = false; // one cell for each frame of an animation (--grid frames)
  int32_t offsetX = 0; // where the first cell starts
  int32_t offsetY = 0;
  int32_t gapX = 0; // columns and rows between neighbouring cells
  int32_t gapY = 0;
  bool keepEmpty = false; // keep cells holding only background
  bool trim = false;      // narrow each frame to its content
};

// Whether any grid is asked for.
inline bool HasGrid(const GridOptions& grid)
{
  return grid.cellWidth > 0 || grid.columns > 0 || grid.detect || grid.frames;
}

// Hands every cell that lies wholly on the sheet to the sink, left to right
// and top to bottom, with the cell's box in sheet coordinates. Counted
// cells of a fractional size take whole pixels: along an axis of L pixels
// (after the offset and the gaps) cut into n cells, cell i spans
// floor(i * L / n) to floor((i + 1) * L / n), so the larger cells are spread
// evenly; a sheet too small for one pixel a cell is refused (SheetRefusal). Content is
// what the cut takes for content (colour, alphaThreshold, tolerance). A
// trimmed frame remembers its cell; an empty cell kept under trim stays
// whole, as there is nothing to narrow it to. Each cell kept is counted
// against options.limits before it is copied (ResultTooLarge). Returns how many cells were dropped
// because they reach past the sheet's right or bottom edge. A sheet in
// another format is converted for the cut: a caller that moves its only
// reference in lets the decoded image go as soon as the copy is made.
int64_t CutGrid(uint32_t colour, PixmapRef sheet, const GridOptions& grid, const CutOptions& options,
                const SpriteSink& sink);

// The box of the content within cell of an RGBA8888 sheet, in the sheet's
// coordinates; w == 0 when the cell holds only background.
PixelRect ContentBox(const Pixmap& sheet, const ContentRule& rule, PixelRect cell);

// A copy of the rectangle r of an RGBA8888 sheet, in arena's memory.
PixmapRef CopyRect(const Pixmap& sheet, const PixelRect& r, SpriteArena& arena);
