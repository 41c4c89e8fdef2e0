/*
 * Cuts a sheet into the cells of a regular grid and hands the frames to a sink, row by row and
 * left to right. CutGrid first brings the sheet to RGBA8888, since ContentBox and CopyRect step
 * four bytes a pixel. ContentBox tells whether a cell is empty and where trimming cuts; CopyRect
 * then copies the chosen rectangle.
 */
#include "app/grid_cut.h"

#include <cstring>

#include "app/content_rule.h"

PixelRect ContentBox(const TPixmap& sheet, const ContentRule& rule, PixelRect cell)
{
  // The bounds start inside out, so the first row with content sets both. In a cell at x = 16, 16
  // wide, with content in columns 20 to 25, sx goes from 32 to 20 and ex from 15 to 25: a width of
  // 6.
  int32_t sx = cell.x + cell.w, ex = cell.x - 1, sy = -1, ey = -1;
  for (int32_t y = cell.y; y < cell.y + cell.h; ++y) {
    const uint8_t* row = sheet.PixelPtr(0, y);
    int32_t first = cell.x;
    while (first < cell.x + cell.w && !rule.IsContent(row + int64_t{first} * 4))
      ++first;
    if (first == cell.x + cell.w)
      continue;
    int32_t last = cell.x + cell.w - 1;
    // This needs no bound: there is content at first, so last stops there at the latest.
    while (!rule.IsContent(row + int64_t{last} * 4))
      --last;
    sx = std::min(sx, first);
    ex = std::max(ex, last);
    if (sy < 0)
      sy = y;
    ey = y;
  }
  return sy < 0 ? PixelRect{cell.x, cell.y, 0, 0} : PixelRect{sx, sy, ex - sx + 1, ey - sy + 1};
}

PixmapRef CopyRect(const TPixmap& sheet, const PixelRect& r, SpriteArena& arena)
{
  PixmapRef copy = arena.Create(r.w, r.h);
  for (int32_t y = 0; y < r.h; ++y)
    std::memcpy(copy->PixelPtr(0, y), sheet.PixelPtr(r.x, r.y + y), static_cast<size_t>(r.w) * 4);
  return copy;
}

int64_t CutGrid(uint32_t colour, const PixmapRef& original, const GridOptions& grid, const CutOptions& options,
                const SpriteSink& sink)
{
  const PixmapRef sheet = original->format == FORMAT_RGBA8888 ? original : original->Convert(FORMAT_RGBA8888);
  const ContentRule rule(colour, options.alphaThreshold, options.tolerance);
  const int64_t stepX = int64_t{grid.cellWidth} + grid.gapX, stepY = int64_t{grid.cellHeight} + grid.gapY;
  SpriteArena frames;
  int64_t dropped = 0;
  for (int64_t y = grid.offsetY; y < sheet->height; y += stepY)
    for (int64_t x = grid.offsetX; x < sheet->width; x += stepX) {
      // A cell that crosses the right or bottom edge is counted but not cut: a sheet 100 wide with
      // cells of 32 and no gap drops the one at 96. Empty cells skipped below do not count as
      // dropped.
      if (x + grid.cellWidth > sheet->width || y + grid.cellHeight > sheet->height) {
        ++dropped;
        continue;
      }
      const PixelRect cell{static_cast<int32_t>(x), static_cast<int32_t>(y), grid.cellWidth, grid.cellHeight};
      const PixelRect content = ContentBox(*sheet, rule, cell);
      if (content.w == 0 && !grid.keepEmpty)
        continue;
      Timg frame;
      // An empty cell that is kept is copied whole even when trimming, and its frame.cell is left
      // unset.
      if (grid.trim && content.w > 0) {
        frame = Timg::Create(CopyRect(*sheet, content, frames), content.x, content.y);
        frame.cell = cell;
      } else {
        frame = Timg::Create(CopyRect(*sheet, cell, frames), cell.x, cell.y);
      }
      sink(std::move(frame), cell);
    }
  return dropped;
}
