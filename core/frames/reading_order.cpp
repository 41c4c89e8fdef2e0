/*
 * Groups boxes or sprites into rows or columns, each a list of indices into the input. ReadingRows
 * judges by how the boxes overlap, and ReadingColumns reuses it with the axes swapped. GridRows
 * and GridColumns compare exact edges instead, taking the cell's edge where the cell has a width
 * and the sprite's own otherwise.
 */
#include <algorithm>
#include <numeric>
#include <tuple>

#include "core/frames/frame_plan.h"

namespace {

// Twice a box's vertical middle, so that odd heights stay whole numbers.
int64_t Middle2(const PixelRect& r)
{
  return 2 * int64_t{r.y} + r.h;
}

} // namespace

std::vector<std::vector<size_t>> ReadingRows(const std::vector<PixelRect>& boxes)
{
  std::vector<size_t> byMiddle(boxes.size());
  std::iota(byMiddle.begin(), byMiddle.end(), size_t{0});
  std::stable_sort(byMiddle.begin(), byMiddle.end(),
                   [&](size_t a, size_t b) { return Middle2(boxes[a]) < Middle2(boxes[b]); });

  std::vector<std::vector<size_t>> rows;
  int64_t top = 0, bottom = 0; // the current row's band, bottom exclusive
  for (size_t i : byMiddle) {
    const PixelRect& r = boxes[i];
    const int64_t rTop = r.y, rBottom = int64_t{r.y} + r.h;
    // Either middle inside the other's span is enough, all values doubled. With a band of 0 to 10,
    // a box at y 4 and 20 high has its middle at 14, outside, but the band's middle, 5, lies
    // within 4 to 24, so it joins and the band grows to 0 to 24.
    const bool joins = !rows.empty() && ((2 * top <= Middle2(r) && Middle2(r) < 2 * bottom) ||
                                         (2 * rTop <= top + bottom && top + bottom < 2 * rBottom));
    if (joins) {
      rows.back().push_back(i);
      top = std::min(top, rTop);
      bottom = std::max(bottom, rBottom);
    } else {
      rows.push_back({i});
      top = rTop;
      bottom = rBottom;
    }
  }
  // Members were added by vertical middle, so left to right order is made only once the rows are
  // complete.
  for (std::vector<size_t>& row : rows)
    std::stable_sort(row.begin(), row.end(), [&](size_t a, size_t b) {
      return std::tie(boxes[a].x, boxes[a].y) < std::tie(boxes[b].x, boxes[b].y);
    });
  return rows;
}

std::vector<std::vector<size_t>> GridRows(std::span<const Sprite> sprites)
{
  std::vector<std::vector<size_t>> rows;
  int32_t top = 0;
  for (size_t i = 0; i < sprites.size(); ++i) {
    // A trimmed frame's row is its cell's.
    const int32_t cellTop = sprites[i].cell.w > 0 ? sprites[i].cell.y : sprites[i].y;
    // Only the previous sprite's top is compared, so a top that comes back later opens another
    // row.
    if (rows.empty() || cellTop != top)
      rows.emplace_back();
    rows.back().push_back(i);
    top = cellTop;
  }
  return rows;
}

std::vector<std::vector<size_t>> ReadingColumns(std::span<const Sprite> sprites)
{
  std::vector<PixelRect> turned;
  turned.reserve(sprites.size());
  for (const Sprite& sprite : sprites)
    turned.push_back({sprite.y, sprite.x, sprite.h, sprite.w});
  return ReadingRows(turned);
}

std::vector<std::vector<size_t>> GridColumns(std::span<const Sprite> sprites)
{
  const auto left = [&](size_t i) { return sprites[i].cell.w > 0 ? sprites[i].cell.x : sprites[i].x; };
  std::vector<size_t> order(sprites.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // The grid hands cells over in reading order, so a stable sort by left
  // edge keeps each column top to bottom.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return left(a) < left(b); });
  std::vector<std::vector<size_t>> columns;
  for (size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || left(order[k]) != left(order[k - 1]))
      columns.emplace_back();
    columns.back().push_back(order[k]);
  }
  return columns;
}
