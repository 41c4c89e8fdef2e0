/*
 * Fills rows left to right in the order TallestFirst gives, starting a new row when the width runs
 * out and a new page when the next row would pass the height limit.
 */
#include <algorithm>

#include "core/layout/layout.h"

Layout LayOutRows(const std::vector<SpriteSize>& sizes, const LayoutOptions& options)
{
  const int64_t gap = options.gap;
  const int64_t maxWidth = options.maxWidth > 0 ? options.maxWidth : NearSquareWidth(sizes, options.gap);
  const int64_t maxHeight = options.maxHeight > 0 ? options.maxHeight : INT64_MAX / 4;
  Layout layout;
  layout.frames.resize(sizes.size());
  layout.page.resize(sizes.size());
  int64_t x = 0, y = 0, rowHeight = 0, width = 0;
  auto endPage = [&] { layout.pages.push_back({PageSide(width), PageSide(y + rowHeight)}); };
  for (size_t i : TallestFirst(sizes)) {
    const SpriteSize s = sizes[i];
    if (x > 0 && x + gap + s.w > maxWidth) { // a new row
      y += rowHeight + gap;
      x = rowHeight = 0;
    }
    if (x == 0 && y > 0 && y + s.h > maxHeight) { // a new page
      // The row break already moved y past the gap, so it comes off again: a 10 high row with gap
      // 2 leaves y at 12, and the page ends at 10.
      y -= gap;
      rowHeight = 0;
      endPage();
      y = width = 0;
    }
    if (x > 0)
      x += gap;
    layout.frames[i] = {static_cast<int32_t>(x), static_cast<int32_t>(y), s.w, s.h};
    layout.page[i] = static_cast<int32_t>(layout.pages.size());
    x += s.w;
    width = std::max(width, x);
    rowHeight = std::max<int64_t>(rowHeight, s.h);
  }
  // Closes the page still being filled.
  endPage();
  return layout;
}
