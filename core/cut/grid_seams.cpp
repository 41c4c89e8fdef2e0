#include "core/cut/grid_seams.h"

#include <cstring>

namespace {

// No cell is narrower: below this, noise fits too many grids.
constexpr int32_t MIN_CELL = 4;

} // namespace

SheetSeams MeasureSeams(const Pixmap& sheet)
{
  SheetSeams seams;
  seams.columns.assign(static_cast<size_t>(sheet.width), 0);
  seams.rows.assign(static_cast<size_t>(sheet.height), 0);
  const auto width = static_cast<size_t>(sheet.width);
  std::vector<uint32_t> above(width), row(width);
  for (int32_t y = 0; y < sheet.height; ++y) {
    std::memcpy(row.data(), sheet.PixelPtr(0, y), width * 4);
    int32_t changed = 0;
    for (size_t x = 1; x < width; ++x)
      seams.columns[x] += row[x - 1] != row[x];
    if (y > 0)
      for (size_t x = 0; x < width; ++x)
        changed += above[x] != row[x];
    seams.rows[static_cast<size_t>(y)] = changed;
    row.swap(above);
  }
  return seams;
}

std::optional<AxisGrid> SeamGrid(const std::vector<int32_t>& changes, int32_t length, int32_t first, int32_t end)
{
  const int32_t span = end - first;
  if (length <= 0 || span < 2 * MIN_CELL)
    return std::nullopt;
  // 1: a seam, 0: no seam; a line in between refuses the axis.
  std::vector<uint8_t> seam(static_cast<size_t>(span), 0);
  for (int32_t i = 1; i < span; ++i) {
    const int64_t c = changes[static_cast<size_t>(first + i)];
    if (c * 4 >= int64_t{length} * 3)
      seam[static_cast<size_t>(i)] = 1;
    else if (c * 2 > length)
      return std::nullopt;
  }
  for (int32_t p = MIN_CELL; p * 2 <= span; ++p) {
    if (span % p != 0)
      continue;
    // The pattern repeats from cell to cell (the first line of each cell is
    // the sheet's edge or a seam of the same kind)...
    bool repeats = true;
    for (int32_t i = 1; i + p < span && repeats; ++i)
      repeats = seam[static_cast<size_t>(i)] == seam[static_cast<size_t>(i + p)];
    if (!repeats)
      continue;
    // ... and within one cell, from its first line, there is a seam, not
    // many.
    int32_t seams = 0;
    for (int32_t i = p; i < 2 * p; ++i)
      seams += seam[static_cast<size_t>(i)];
    if (seams >= 1 && seams * 4 <= p)
      return AxisGrid{p, 0, first, span / p};
    return std::nullopt; // every multiple repeats the same lines
  }
  return std::nullopt;
}
