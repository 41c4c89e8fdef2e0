#include "app/compose.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

namespace {

void Fill(uint8_t* row, int32_t from, int32_t to, uint32_t word)
{
  for (int32_t x = from; x < to; ++x)
    std::memcpy(row + int64_t{x} * 4, &word, 4);
}

} // namespace

// Row by row, so every pixel of the result is written once and in order:
// the frames crossing a row are kept sorted by their left edge, and the
// gaps between them are filled with the background.
PixmapRef ComposeResult(const Layout& layout, std::vector<Timg>& sprites, uint32_t colour)
{
  PixmapRef result = TPixmap::Create(layout.width, layout.height, FORMAT_RGBA8888, 4);
  if (!result)
    throw std::bad_alloc();
  const uint32_t background = RgbaWord(colour);

  std::vector<size_t> byTop(sprites.size());
  std::iota(byTop.begin(), byTop.end(), size_t{0});
  // Frames starting on the same row come left to right, so each joins the
  // end of the crossing list, as in a strip, where every frame starts on row 0.
  std::sort(byTop.begin(), byTop.end(), [&](size_t a, size_t b) {
    const PixelRect &fa = layout.frames[a], &fb = layout.frames[b];
    return fa.y != fb.y ? fa.y < fb.y : fa.x < fb.x;
  });
  auto byLeft = [&](size_t a, size_t b) { return layout.frames[a].x < layout.frames[b].x; };

  std::vector<size_t> crossing; // frames crossing the current row, by left edge
  size_t next = 0;
  for (int32_t y = 0; y < layout.height; ++y) {
    // Frames that end above this row are done: their pixels can go.
    std::erase_if(crossing, [&](size_t i) {
      const PixelRect& f = layout.frames[i];
      if (y < f.y + f.h)
        return false;
      sprites[i].p.reset();
      return true;
    });
    for (; next < byTop.size() && layout.frames[byTop[next]].y <= y; ++next) {
      const size_t i = byTop[next];
      if (layout.frames[i].h > 0)
        crossing.insert(std::upper_bound(crossing.begin(), crossing.end(), i, byLeft), i);
    }
    uint8_t* row = result->PixelPtr(0, y);
    int32_t x = 0;
    for (size_t i : crossing) {
      const PixelRect& f = layout.frames[i];
      Fill(row, x, f.x, background);
      const TPixmap& sprite = *sprites[i].p;
      ConvertRow(sprite.PixelPtr(0, y - f.y), sprite.format, row + int64_t{f.x} * 4, FORMAT_RGBA8888, f.w);
      x = f.x + f.w;
    }
    Fill(row, x, layout.width, background);
  }
  for (Timg& t : sprites)
    t.p.reset();
  return result;
}

void MakeTransparent(uint32_t colour, TPixmap& rgba)
{
  const uint32_t background = RgbaWord(colour), clear = 0;
  for (int32_t y = 0; y < rgba.height; ++y) {
    uint8_t* p = rgba.PixelPtr(0, y);
    for (int32_t x = 0; x < rgba.width; ++x, p += 4)
      if (LoadWord(p) == background)
        std::memcpy(p, &clear, 4);
  }
}
