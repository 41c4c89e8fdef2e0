#include "core/frames/bleed.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The nearest visible pixel is found exactly in two passes (Meijster's
// distance transform): first each column's nearest visible row, then along
// each row the lower envelope of the parabolas those rows give. Ties are
// folded into the distance: a candidate's key is its squared distance times
// the pixel count plus its position in reading order, so keys never tie and
// the smallest key is the nearest pixel, topmost then leftmost.

namespace {

__extension__ typedef __int128 Wide;

constexpr int32_t NONE = -1;

bool Visible(const uint8_t* p)
{
  return p[3] != 0;
}

// Floor division for a positive divisor.
Wide FloorDiv(Wide a, Wide b)
{
  const Wide q = a / b;
  return q * b > a ? q - 1 : q;
}

// For each pixel, the row of the nearest visible pixel in its column (the
// upper one on a tie), or NONE.
std::vector<int32_t> ColumnNearest(const Pixmap& rgba)
{
  const int32_t w = rgba.width, h = rgba.height;
  std::vector<int32_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h), NONE);
  auto at = [&](int32_t x, int32_t y) -> int32_t& { return rows[static_cast<size_t>(y) * w + x]; };
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = rgba.PixelPtr(0, y);
    for (int32_t x = 0; x < w; ++x, p += 4)
      at(x, y) = Visible(p) ? y : y > 0 ? at(x, y - 1) : NONE;
  }
  // Upwards: a visible pixel below wins only when strictly nearer.
  for (int32_t y = h - 2; y >= 0; --y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t below = at(x, y + 1);
      int32_t& here = at(x, y);
      if (below != NONE && below > y && (here == NONE || below - y < y - here))
        here = below;
    }
  return rows;
}

// Every transparent pixel that open(x, y) allows takes the colour of the
// nearest visible pixel of rgba.
template <typename Open>
void BleedWhere(Pixmap& rgba, Open open)
{
  const int32_t w = rgba.width, h = rgba.height;
  if (w <= 0 || h <= 0)
    return;
  const std::vector<int32_t> column = ColumnNearest(rgba);
  const Wide pixels = Wide{w} * h;
  std::vector<int32_t> sites(static_cast<size_t>(w)), starts(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    const int32_t* nearest = column.data() + static_cast<size_t>(y) * w;
    // The constant part of column u's key: its squared vertical distance
    // times the pixel count, plus its pixel's place in reading order.
    auto constant = [&](int32_t u) {
      const Wide dy = y - nearest[u];
      return dy * dy * pixels + Wide{nearest[u]} * w + u;
    };
    auto key = [&](int32_t x, int32_t u) { return Wide{x - u} * (x - u) * pixels + constant(u); };
    // The last x at which column i's key is below column u's (i < u).
    auto separation = [&](int32_t i, int32_t u) {
      return FloorDiv(pixels * (Wide{u} * u - Wide{i} * i) + constant(u) - constant(i), 2 * pixels * (u - i));
    };
    int32_t q = -1;
    for (int32_t u = 0; u < w; ++u) {
      if (nearest[u] == NONE)
        continue;
      while (q >= 0 && key(starts[q], sites[q]) > key(starts[q], u))
        --q;
      if (q < 0) {
        q = 0;
        sites[0] = u;
        starts[0] = 0;
      } else {
        const Wide start = 1 + separation(sites[q], u);
        if (start < w) {
          ++q;
          sites[q] = u;
          starts[q] = static_cast<int32_t>(start);
        }
      }
    }
    if (q < 0)
      continue; // no visible pixel in the whole pixmap
    uint8_t* row = rgba.PixelPtr(0, y);
    for (int32_t x = w - 1; x >= 0; --x) {
      uint8_t* p = row + int64_t{x} * 4;
      if (!Visible(p) && open(x, y))
        std::memcpy(p, rgba.PixelPtr(sites[q], nearest[sites[q]]), 3);
      if (x == starts[q])
        --q;
    }
  }
}

} // namespace

void BleedTransparent(Pixmap& rgba)
{
  BleedWhere(rgba, [](int32_t, int32_t) { return true; });
}

void BleedOutside(Pixmap& rgba, const std::vector<PixelRect>& covered)
{
  const int32_t w = rgba.width, h = rgba.height;
  if (w <= 0 || h <= 0)
    return;
  std::vector<uint8_t> open(static_cast<size_t>(w) * static_cast<size_t>(h), 1);
  for (const PixelRect& r : covered) {
    const int32_t left = std::max(r.x, 0), right = std::min(r.x + r.w, w);
    for (int32_t y = std::max(r.y, 0); y < std::min(r.y + r.h, h); ++y)
      if (left < right)
        std::memset(open.data() + static_cast<size_t>(y) * w + left, 0, static_cast<size_t>(right - left));
  }
  BleedWhere(rgba, [&](int32_t x, int32_t y) { return open[static_cast<size_t>(y) * w + x] != 0; });
}
