#include "core/cut/grid_cut.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/background/content_rule.h"
#include "core/sprite_arena.h"
#include "image/refusal.h"

PixelRect ContentBox(const Pixmap& sheet, const ContentRule& rule, PixelRect cell)
{
  int32_t sx = cell.x + cell.w, ex = cell.x - 1, sy = -1, ey = -1;
  for (int32_t y = cell.y; y < cell.y + cell.h; ++y) {
    const uint8_t* row = sheet.PixelPtr(0, y);
    int32_t first = cell.x;
    while (first < cell.x + cell.w && !rule.IsContent(row + int64_t{first} * 4))
      ++first;
    if (first == cell.x + cell.w)
      continue;
    int32_t last = cell.x + cell.w - 1;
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

PixmapRef CopyRect(const Pixmap& sheet, const PixelRect& r, SpriteArena& arena)
{
  PixmapRef copy = arena.Create(r.w, r.h);
  for (int32_t y = 0; y < r.h; ++y)
    std::memcpy(copy->PixelPtr(0, y), sheet.PixelPtr(r.x, r.y + y), static_cast<size_t>(r.w) * 4);
  return copy;
}

namespace {

struct Span {
  int64_t start, size;
};

// The cells along one axis of length pixels: fixed ones for as long as they
// start on the sheet, or count of them spread over what the offset leaves.
std::vector<Span> CellSpans(int64_t length, int64_t offset, int64_t cell, int64_t gap, int64_t count,
                            const char* what)
{
  std::vector<Span> spans;
  if (count == 0) {
    for (int64_t start = offset; start < length; start += cell + gap)
      spans.push_back({start, cell});
    return spans;
  }
  const int64_t room = length - offset - (count - 1) * gap;
  if (room < count)
    throw SheetRefusal(std::to_string(count) + " " + what + " do not fit in " + std::to_string(length) +
                       " pixels with the offset and gaps asked for");
  for (int64_t i = 0; i < count; ++i)
    spans.push_back({offset + i * room / count + i * gap, (i + 1) * room / count - i * room / count});
  return spans;
}

} // namespace

int64_t CutGrid(uint32_t colour, PixmapRef sheet, const GridOptions& grid, const CutOptions& options,
                const SpriteSink& sink)
{
  // The cells are copied out, so only the sheet and the copies are held: a
  // grey 16384 x 16384 sheet kept beside its RGBA copy would add 256 MiB.
  if (sheet->format != FORMAT_RGBA8888)
    sheet = sheet->Convert(FORMAT_RGBA8888);
  const ContentRule rule(colour, options.alphaThreshold, options.tolerance);
  const std::vector<Span> columns =
      CellSpans(sheet->width, grid.offsetX, grid.cellWidth, grid.gapX, grid.columns, "columns");
  const std::vector<Span> rows = CellSpans(sheet->height, grid.offsetY, grid.cellHeight, grid.gapY, grid.rows, "rows");
  SpriteArena frames;
  // Every cell kept is counted before it is copied, as the cut counts its
  // groups: a grid of single pixels stops at the sprite limit.
  CutTally tally(0, options.limits);
  int64_t dropped = 0;
  for (const Span& row : rows)
    for (const Span& column : columns) {
      if (column.start + column.size > sheet->width || row.start + row.size > sheet->height) {
        ++dropped;
        continue;
      }
      const PixelRect cell{static_cast<int32_t>(column.start), static_cast<int32_t>(row.start),
                           static_cast<int32_t>(column.size), static_cast<int32_t>(row.size)};
      const PixelRect content = ContentBox(*sheet, rule, cell);
      if (content.w == 0 && !grid.keepEmpty)
        continue;
      const bool trimmed = grid.trim && content.w > 0;
      tally.Add(trimmed ? content.w : cell.w, trimmed ? content.h : cell.h, 0);
      Sprite frame;
      if (trimmed) {
        frame = Sprite::Create(CopyRect(*sheet, content, frames), content.x, content.y);
        frame.cell = cell;
      } else {
        frame = Sprite::Create(CopyRect(*sheet, cell, frames), cell.x, cell.y);
      }
      sink(std::move(frame), cell);
    }
  return dropped;
}
