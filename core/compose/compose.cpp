#include "core/compose/compose.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/cut/sheet_fill.h"

namespace {

void Fill(uint8_t* row, int32_t from, int32_t to, uint32_t word)
{
  for (int32_t x = from; x < to; ++x)
    std::memcpy(row + int64_t{x} * 4, &word, 4);
}

// Copies the word at from to count places starting at to.
void Repeat(uint8_t* row, int32_t from, int32_t to, int32_t count)
{
  uint32_t word;
  std::memcpy(&word, row + int64_t{from} * 4, 4);
  Fill(row, to, to + count, word);
}

// A page that is exactly one RGBA sprite (a strip of one, say) can be that
// sprite's pixels: handed over, they spare a copy as large as the page.
bool IsWholePage(const PixelRect& frame, const PageSize& size, const Pixmap& sprite)
{
  return frame == PixelRect{0, 0, size.width, size.height} && sprite.format == FORMAT_RGBA8888 &&
         sprite.width == frame.w && sprite.height == frame.h;
}

} // namespace

// Row by row, so every pixel of the result is written once and in order:
// the frames crossing a row are kept sorted by their left edge, and the
// gaps between them are filled with the background.
PixmapRef ComposeResult(const Layout& layout, int32_t page, std::vector<Sprite>& sprites, uint32_t colour)
{
  std::vector<size_t> onPage;
  for (size_t i = 0; i < sprites.size(); ++i)
    if (layout.page[i] == page)
      onPage.push_back(i);
  return ComposeResult(layout, page, onPage, sprites, colour);
}

PixmapRef ComposeResult(const Layout& layout, int32_t page, const std::vector<size_t>& onPage,
                        std::vector<Sprite>& sprites, uint32_t colour)
{
  const PageSize size = layout.pages[static_cast<size_t>(page)];
  const int32_t e = layout.extrude;
  std::vector<size_t> byTop;
  for (const size_t i : onPage) {
    // A sprite sharing another's place is drawn by that one.
    if (!layout.drawn.empty() && layout.drawn[i] != i)
      sprites[i].pixels.reset();
    else if (layout.frames[i].h > 0)
      byTop.push_back(i);
  }
  if (byTop.size() == 1 && e == 0 && sprites[byTop[0]].pixels &&
      IsWholePage(layout.frames[byTop[0]], size, *sprites[byTop[0]].pixels))
    return std::move(sprites[byTop[0]].pixels);

  PixmapRef result = Pixmap::Create(size.width, size.height, FORMAT_RGBA8888, 4);
  if (!result)
    throw std::bad_alloc();
  const uint32_t background = RgbaWord(colour);
  // Each frame with its extrusion: the pixels it covers in the page.
  auto outer = [&](size_t i) {
    const PixelRect& f = layout.frames[i];
    return PixelRect{f.x - e, f.y - e, f.w + 2 * e, f.h + 2 * e};
  };

  // Frames starting on the same row come left to right, so each joins the
  // end of the crossing list, as in a strip, where every frame starts on row 0.
  std::sort(byTop.begin(), byTop.end(), [&](size_t a, size_t b) {
    const PixelRect &fa = layout.frames[a], &fb = layout.frames[b];
    return fa.y != fb.y ? fa.y < fb.y : fa.x < fb.x;
  });
  auto byLeft = [&](size_t a, size_t b) { return layout.frames[a].x < layout.frames[b].x; };

  std::vector<size_t> crossing; // frames crossing the current row, by left edge
  size_t next = 0;
  for (int32_t y = 0; y < size.height; ++y) {
    // Frames that end above this row are done: their pixels can go.
    std::erase_if(crossing, [&](size_t i) {
      const PixelRect o = outer(i);
      if (y < o.y + o.h)
        return false;
      sprites[i].pixels.reset();
      return true;
    });
    for (; next < byTop.size() && outer(byTop[next]).y <= y; ++next) {
      const size_t i = byTop[next];
      crossing.insert(std::upper_bound(crossing.begin(), crossing.end(), i, byLeft), i);
    }
    uint8_t* row = result->PixelPtr(0, y);
    int32_t x = 0;
    for (size_t i : crossing) {
      const PixelRect& f = layout.frames[i];
      Fill(row, x, f.x - e, background);
      const Pixmap& sprite = *sprites[i].pixels;
      // Rows above and below the sprite repeat its first and last row.
      const int32_t from = std::clamp(y - f.y, 0, f.h - 1);
      ConvertRow(sprite.PixelPtr(0, from), sprite.format, row + int64_t{f.x} * 4, FORMAT_RGBA8888, f.w);
      if (e > 0) {
        Repeat(row, f.x, f.x - e, e);
        Repeat(row, f.x + f.w - 1, f.x + f.w, e);
      }
      x = f.x + f.w + e;
    }
    Fill(row, x, size.width, background);
  }
  for (size_t i : byTop)
    sprites[i].pixels.reset();
  return result;
}

std::vector<PixelRect> PageFrames(const Layout& layout, const std::vector<size_t>& onPage)
{
  const int32_t e = layout.extrude;
  std::vector<PixelRect> frames;
  for (const size_t i : onPage) {
    const PixelRect& f = layout.frames[i];
    if (f.w > 0 && f.h > 0)
      frames.push_back({f.x - e, f.y - e, f.w + 2 * e, f.h + 2 * e});
  }
  return frames;
}

void MakeTransparent(const ContentRule& rule, bool outside, Pixmap& rgba)
{
  const uint32_t clear = 0;
  const int32_t w = rgba.width, h = rgba.height;
  if (!outside) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* p = rgba.PixelPtr(0, y);
      for (int32_t x = 0; x < w; ++x, p += 4)
        if (!rule.IsContent(p))
          std::memcpy(p, &clear, 4);
    }
    return;
  }
  if (w <= 0 || h <= 0)
    return;
  // Pixels are marked as they are reached and cleared as they are taken:
  // a cleared pixel need not count as background any more.
  std::vector<uint8_t> reached(static_cast<size_t>(w) * static_cast<size_t>(h));
  std::vector<Pos> pending;
  auto reach = [&](int32_t x, int32_t y) {
    uint8_t& mark = reached[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    if (mark || rule.IsContent(rgba.PixelPtr(x, y)))
      return;
    mark = 1;
    pending.push_back({x, y});
  };
  for (int32_t x = 0; x < w; ++x) {
    reach(x, 0);
    reach(x, h - 1);
  }
  for (int32_t y = 0; y < h; ++y) {
    reach(0, y);
    reach(w - 1, y);
  }
  while (!pending.empty()) {
    const Pos p = pending.back();
    pending.pop_back();
    std::memcpy(rgba.PixelPtr(p.x, p.y), &clear, 4);
    if (p.x > 0)
      reach(p.x - 1, p.y);
    if (p.x + 1 < w)
      reach(p.x + 1, p.y);
    if (p.y > 0)
      reach(p.x, p.y - 1);
    if (p.y + 1 < h)
      reach(p.x, p.y + 1);
  }
}
