#include "core/cut/grid_count.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// No cell is narrower: below this, noise fits too many grids.
constexpr int64_t MIN_CELL = 4;

} // namespace

int32_t FractionalCount(const std::vector<uint8_t>& lineHasContent)
{
  const auto size = static_cast<int64_t>(lineHasContent.size());
  std::vector<std::pair<int64_t, int64_t>> runs; // first and last line of each run of content
  for (int64_t line = 0; line < size; ++line)
    if (lineHasContent[static_cast<size_t>(line)]) {
      if (!runs.empty() && runs.back().second == line - 1)
        runs.back().second = line;
      else
        runs.emplace_back(line, line);
    }
  // Parts of one frame lie closer together than frames do: runs apart by
  // less than a quarter of the widest empty run between runs are one.
  int64_t widest = 0;
  for (size_t i = 1; i < runs.size(); ++i)
    widest = std::max(widest, runs[i].first - runs[i - 1].second - 1);
  size_t kept = 0;
  for (size_t i = 0; i < runs.size(); ++i)
    if (kept > 0 && (runs[i].first - runs[kept - 1].second - 1) * 4 < widest)
      runs[kept - 1].second = runs[i].second;
    else
      runs[kept++] = runs[i];
  runs.resize(kept);
  const auto count = static_cast<int64_t>(runs.size());
  if (count < 2 || size % count == 0 || size / count < MIN_CELL)
    return 0;
  // Runs exactly a whole number of lines apart are on a grid of whole
  // pixels, however the axis ends: lines of text, not counted frames.
  bool evenlySpaced = runs.size() >= 3; // two runs always are
  for (size_t i = 2; i < runs.size() && evenlySpaced; ++i)
    evenlySpaced = runs[i].first - runs[i - 1].first == runs[1].first - runs[0].first &&
                   runs[i].second - runs[i - 1].second == runs[1].second - runs[0].second;
  if (evenlySpaced)
    return 0;
  // Where each run's middle lies in its cell, in units of 1 / (2 * count)
  // of a line, so that fractional cells stay whole numbers.
  int64_t firstMiddle = 0;
  for (int64_t k = 0; k < count; ++k) {
    const auto [first, last] = runs[static_cast<size_t>(k)];
    if (CountedCellOf(first, size, count) != k || CountedCellOf(last, size, count) != k)
      return 0;
    const int64_t middle = (first + last) * count - 2 * k * size;
    if (k == 0)
      firstMiddle = middle;
    if (std::abs(middle - firstMiddle) * 5 > 2 * size) // a fifth of a cell, size / count lines
      return 0;
  }
  return static_cast<int32_t>(count);
}
