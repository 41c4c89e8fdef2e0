#include "app/preview.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// 3 x 5 digits, one row per entry, the high bit of three the left column.
constexpr uint8_t DIGITS[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr int32_t DIGIT_W = 3, DIGIT_H = 5, DIGIT_STEP = 4;

void Plot(TPixmap& pixmap, int64_t x, int64_t y, uint32_t colour)
{
  if (x >= 0 && y >= 0 && x < pixmap.width && y < pixmap.height)
    pixmap.WritePixel(static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
}

void Outline(TPixmap& pixmap, const PixelRect& r, uint32_t colour)
{
  const int64_t left = int64_t{r.x} - 1, right = int64_t{r.x} + r.w, top = int64_t{r.y} - 1,
                bottom = int64_t{r.y} + r.h;
  for (int64_t x = std::max<int64_t>(left, 0); x <= std::min<int64_t>(right, pixmap.width - 1); ++x) {
    Plot(pixmap, x, top, colour);
    Plot(pixmap, x, bottom, colour);
  }
  for (int64_t y = std::max<int64_t>(top, 0); y <= std::min<int64_t>(bottom, pixmap.height - 1); ++y) {
    Plot(pixmap, left, y, colour);
    Plot(pixmap, right, y, colour);
  }
}

void Number(TPixmap& pixmap, size_t number, int64_t x, int64_t y, uint32_t colour)
{
  for (char digit : std::to_string(number)) {
    for (int32_t row = 0; row < DIGIT_H; ++row)
      for (int32_t column = 0; column < DIGIT_W; ++column)
        if (DIGITS[digit - '0'][row] >> (DIGIT_W - 1 - column) & 1)
          Plot(pixmap, x + column, y + row, colour);
    x += DIGIT_STEP;
  }
}

} // namespace

uint32_t ContrastingColour(uint32_t background)
{
  const uint32_t inverted = ~background & 0x00FFFFFF;
  // Inverting a mid grey gives a mid grey: take black or white instead.
  const int r = background >> 16 & 0xFF, g = background >> 8 & 0xFF, b = background & 0xFF;
  if (std::abs(r - 128) < 48 && std::abs(g - 128) < 48 && std::abs(b - 128) < 48)
    return (r + g + b) / 3 >= 128 ? 0xFF000000 : 0xFFFFFFFF;
  return 0xFF000000 | inverted;
}

void DrawPreview(TPixmap& sheet, const std::vector<PixelRect>& rects, uint32_t colour)
{
  for (size_t i = 0; i < rects.size(); ++i) {
    const PixelRect& r = rects[i];
    Outline(sheet, r, colour);
    // Above the outline, with a pixel between; below the rectangle when the
    // sheet's top edge is too close.
    const int64_t above = int64_t{r.y} - 2 - DIGIT_H;
    Number(sheet, i, int64_t{r.x}, above >= 0 ? above : int64_t{r.y} + r.h + 2, colour);
  }
}
