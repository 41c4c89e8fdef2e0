/*
 * Sorts indices into the list, not the sprites, so a column can be reported under its sprite's
 * place in the list. One pass sums the widths to size the strip; a second follows the sorted
 * order, pasting each sprite and clearing what it leaves uncovered.
 */
#include "app/sprite_strip.h"

#include <algorithm>
#include <new>
#include <numeric>

PixmapRef AssembleStrip(uint32_t colour, std::vector<Timg>& sprites, int32_t gap, std::vector<int32_t>* columns)
{
  std::vector<size_t> order(sprites.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sprites[a].h > sprites[b].h; });

  // Heights 5, 9, 5 sort to the order 1, 0, 2, so the front index gives the tallest.
  const int32_t height = sprites.empty() ? 0 : sprites[order.front()].h;
  // Summed in 64 bits so that a total above INT32_MAX is refused, not wrapped.
  int64_t width = 0;
  for (const Timg& t : sprites)
    width += int64_t{t.w} + gap;
  PixmapRef strip = width <= INT32_MAX ? TPixmap::Create(static_cast<int32_t>(width), height, FORMAT_RGBA8888, 4) : nullptr;
  if (!strip)
    throw std::bad_alloc();
  if (columns)
    columns->assign(sprites.size(), 0);
  int32_t x = 0;
  // Every pixel is written once: each sprite, then the background below it
  // and in the gap after it.
  for (size_t i : order) {
    Timg& t = sprites[i];
    strip->Paste(*t.p, x, 0);
    if (t.h < height)
      strip->Window(x, t.h, t.w, height - t.h)->ClearPixels(colour);
    if (gap > 0)
      strip->Window(x + t.w, 0, gap, height)->ClearPixels(colour);
    if (columns)
      (*columns)[i] = x;
    x += t.w + gap;
    t.p.reset();
  }
  sprites.clear();
  return strip;
}
