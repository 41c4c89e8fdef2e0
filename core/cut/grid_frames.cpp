#include "core/cut/grid_frames.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// A figure is drawn in a few parts at most (a body, a sword, a puff of
// dust), side by side or apart; lines of glyphs or a block of icons have
// many.
constexpr int32_t MOST_BANDS = 3;
constexpr size_t MOST_PARTS = 8;

// How many runs of lines the extents cover, each run apart from the next.
int32_t Bands(std::vector<std::pair<int32_t, int32_t>>& extents)
{
  std::sort(extents.begin(), extents.end());
  int32_t bands = 0, reached = -2;
  for (const auto& [first, last] : extents) {
    bands += first > reached + 1;
    reached = std::max(reached, last);
  }
  return bands;
}

} // namespace

bool CellsHoldAlikeFrames(const std::vector<Box>& groups, const AxisGrid& across, const AxisGrid& down)
{
  const size_t cells = static_cast<size_t>(across.count) * static_cast<size_t>(down.count);
  // Each cell's groups, relative to the cell's first pixel.
  std::vector<std::vector<Box>> parts(cells);
  for (const Box& box : groups) {
    const int64_t column = across.CellOf(box.sx), row = down.CellOf(box.sy);
    if (column < 0 || row < 0 || column != across.CellOf(box.ex) || row != down.CellOf(box.ey))
      return false;
    const auto x0 = static_cast<int32_t>(box.sx - across.Start(column));
    const auto y0 = static_cast<int32_t>(box.sy - down.Start(row));
    parts[static_cast<size_t>(row * across.count + column)].push_back(
        {x0, y0, x0 + box.ex - box.sx, y0 + box.ey - box.sy});
  }
  const int32_t slackX = across.cell / 5, slackY = down.cell / 5;
  Box first{};
  for (size_t i = 0; i < cells; ++i) {
    if (parts[i].empty() || parts[i].size() > MOST_PARTS)
      return false;
    std::vector<std::pair<int32_t, int32_t>> xs, ys;
    Box cell = parts[i].front();
    for (const Box& part : parts[i]) {
      xs.emplace_back(part.sx, part.ex);
      ys.emplace_back(part.sy, part.ey);
      cell = {std::min(cell.sx, part.sx), std::min(cell.sy, part.sy), std::max(cell.ex, part.ex),
              std::max(cell.ey, part.ey)};
    }
    if (i == 0)
      first = cell;
    const bool fills = (cell.sx == 0 && cell.ex == across.cell - 1) || (cell.sy == 0 && cell.ey == down.cell - 1);
    if (fills || Bands(xs) > MOST_BANDS || Bands(ys) > MOST_BANDS || std::abs(cell.sx - first.sx) > slackX ||
        std::abs(cell.ex - first.ex) > slackX || std::abs(cell.sy - first.sy) > slackY ||
        std::abs(cell.ey - first.ey) > slackY)
      return false;
  }
  return true;
}
