/*
 * Measures how much plain background surrounds a pixmap's content, and tests whether there is
 * anything else in it. ContentRect turns the four margins into a rectangle, and Trim turns that
 * into a window. WithFormat picks the loop compiled for the pixmap's format, so the format is not
 * tested again for each pixel.
 */
#include "core/cut/trim.h"

namespace {

struct Margins {
  int32_t top = 0, bottom = 0, left = 0, right = 0;
};

// Each side is scanned inward and stops at its first differing pixel, so a
// trim costs the background margin plus one line per side.
template <int32_t F>
Margins CountMargins(uint32_t colour, const Pixmap& pixmap)
{
  constexpr int32_t bpp = BytesPerPixel(F);
  const int32_t w = pixmap.width, h = pixmap.height;
  auto differs = [&](int32_t x, int32_t y) {
    return LoadArgb<F>(pixmap.pixels + y * pixmap.pitch + static_cast<int64_t>(x) * bpp) != colour;
  };
  auto rowDiffers = [&](int32_t y) {
    for (int32_t x = 0; x < w; ++x)
      if (differs(x, y))
        return true;
    return false;
  };
  auto columnDiffers = [&](int32_t x) {
    for (int32_t y = 0; y < h; ++y)
      if (differs(x, y))
        return true;
    return false;
  };
  Margins m;
  // On a uniform pixmap this runs to h and the scan from below still counts h - 1 rows, so the
  // margins overlap: 4 rows give top 4 and bottom 3. ContentRect relies on that to notice that
  // nothing differs.
  while (m.top < h && !rowDiffers(m.top))
    ++m.top;
  // Row 0 and column 0 are never read from the far side.
  while (h - 1 - m.bottom >= 1 && !rowDiffers(h - 1 - m.bottom))
    ++m.bottom;
  while (m.left < w && !columnDiffers(m.left))
    ++m.left;
  while (w - 1 - m.right >= 1 && !columnDiffers(w - 1 - m.right))
    ++m.right;
  return m;
}

template <int32_t F>
bool AllEqual(uint32_t colour, const Pixmap& pixmap)
{
  constexpr int32_t bpp = BytesPerPixel(F);
  for (int32_t y = 0; y < pixmap.height; ++y) {
    // Each row starts from its own pointer, so bytes between the end of a row and the next are not
    // compared.
    const uint8_t* p = pixmap.PixelPtr(0, y);
    for (int32_t x = 0; x < pixmap.width; ++x, p += bpp)
      if (LoadArgb<F>(p) != colour)
        return false;
  }
  return true;
}

} // namespace

PixelRect ContentRect(uint32_t colour, const Pixmap& pixmap)
{
  if (pixmap.width == 0 || pixmap.height == 0)
    return {0, 0, pixmap.width, pixmap.height}; // nothing to scan, however long the other side
  const Margins m = WithFormat(pixmap.format, [&](auto f) { return CountMargins<f()>(colour, pixmap); });
  // Zero or less when no pixel differs: 4 - 4 - 3 = -3 for a uniform width of 4. One differing
  // column at x = 2 of 5 gives 5 - 2 - 2 = 1.
  const int32_t w = pixmap.width - m.left - m.right;
  const int32_t h = pixmap.height - m.top - m.bottom;
  if (w > 0 && h > 0)
    return {m.left, m.top, w, h};
  return {0, 0, pixmap.width, pixmap.height};
}

PixmapRef Trim(uint32_t colour, const PixmapRef& pixmap)
{
  const PixelRect r = ContentRect(colour, *pixmap);
  // The same reference goes back when there is nothing to cut off, which covers uniform and empty
  // pixmaps too.
  if (r == PixelRect{0, 0, pixmap->width, pixmap->height})
    return pixmap;
  return pixmap->Window(r.x, r.y, r.w, r.h);
}

bool IsUniform(uint32_t colour, const Pixmap& pixmap)
{
  if (pixmap.width == 0 || pixmap.height == 0)
    return true;
  return WithFormat(pixmap.format, [&](auto f) { return AllEqual<f()>(colour, pixmap); });
}
