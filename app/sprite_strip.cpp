#include "app/sprite_strip.h"

#include <algorithm>
#include <new>

PixmapRef AssembleStrip(uint32_t colour, std::vector<Timg>& sprites)
{
  std::stable_sort(sprites.begin(), sprites.end(), [](const Timg& a, const Timg& b) { return a.h > b.h; });
  const int32_t height = sprites.empty() ? 0 : sprites.front().h;
  int64_t width = 0;
  for (const Timg& t : sprites)
    width += int64_t{t.w} + 1;
  PixmapRef strip = width <= INT32_MAX ? TPixmap::Create(static_cast<int32_t>(width), height, FORMAT_RGBA8888, 4) : nullptr;
  if (!strip)
    throw std::bad_alloc();
  strip->ClearPixels(colour);
  int32_t x = 0;
  for (Timg& t : sprites) {
    strip->Paste(*t.p, x, 0);
    x += t.w + 1;
    t.p.reset();
  }
  sprites.clear();
  return strip;
}
