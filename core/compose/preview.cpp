#include "core/compose/preview.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/layout/result_limit.h"

namespace {

// 3 x 5 digits, one row per entry, the high bit of three the left column.
constexpr uint8_t DIGITS[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr int32_t DIGIT_W = 3, DIGIT_H = 5, DIGIT_STEP = 4;
constexpr uint32_t LIGHT = 0xFFFFFFFF, DARK = 0xFF000000;

void Plot(Pixmap& pixmap, int64_t x, int64_t y, uint32_t colour)
{
  if (x >= 0 && y >= 0 && x < pixmap.width && y < pixmap.height)
    pixmap.WritePixel(static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
}

// Dashes two pixels long, light and dark in turn along every edge.
void PlotDashed(Pixmap& pixmap, int64_t x, int64_t y)
{
  Plot(pixmap, x, y, (x + y) / 2 % 2 ? DARK : LIGHT);
}

// A one-pixel line just outside the w x h box whose top left is (x0, y0).
void Outline(Pixmap& pixmap, int64_t x0, int64_t y0, int64_t w, int64_t h)
{
  const int64_t left = x0 - 1, right = x0 + w, top = y0 - 1, bottom = y0 + h;
  for (int64_t x = std::max<int64_t>(left, 0); x <= std::min<int64_t>(right, pixmap.width - 1); ++x) {
    PlotDashed(pixmap, x, top);
    PlotDashed(pixmap, x, bottom);
  }
  for (int64_t y = std::max<int64_t>(top + 1, 0); y <= std::min<int64_t>(bottom - 1, pixmap.height - 1); ++y) {
    PlotDashed(pixmap, left, y);
    PlotDashed(pixmap, right, y);
  }
}

// The number on its patch, the patch's top left at (x, y), if the patch fits
// a w x h box there.
void Label(Pixmap& pixmap, size_t number, int64_t x, int64_t y, int64_t w, int64_t h)
{
  const std::string digits = std::to_string(number);
  const int64_t patchW = DIGIT_STEP * static_cast<int64_t>(digits.size()) + 1, patchH = DIGIT_H + 2;
  if (patchW > w || patchH > h)
    return;
  for (int64_t py = 0; py < patchH; ++py)
    for (int64_t px = 0; px < patchW; ++px)
      Plot(pixmap, x + px, y + py, DARK);
  x += 1;
  for (char digit : digits) {
    for (int32_t row = 0; row < DIGIT_H; ++row)
      for (int32_t column = 0; column < DIGIT_W; ++column)
        if (DIGITS[digit - '0'][row] >> (DIGIT_W - 1 - column) & 1)
          Plot(pixmap, x + column, y + 1 + row, LIGHT);
    x += DIGIT_STEP;
  }
}

// Every pixel a scale x scale square. A preview larger than any image the
// tool makes is refused as such, not as memory run out: PreviewScale keeps
// the tool's own below that, but a scale asked for directly need not be.
PixmapRef Enlarged(const Pixmap& sheet, int32_t scale)
{
  const int64_t width = int64_t{sheet.width} * scale, height = int64_t{sheet.height} * scale;
  if (width > INT32_MAX || height > INT32_MAX)
    throw ResultTooLarge::PreviewSide(std::max(width, height), INT32_MAX);
  if (width * height > MAX_IMAGE_PIXELS)
    throw ResultTooLarge::Pixels(width * height, MAX_IMAGE_PIXELS);
  PixmapRef large = Pixmap::Create(static_cast<int32_t>(width), static_cast<int32_t>(height), FORMAT_RGBA8888);
  if (!large)
    throw std::bad_alloc();
  for (int32_t y = 0; y < sheet.height; ++y) {
    uint8_t* first = large->PixelPtr(0, y * scale);
    for (int32_t x = 0; x < sheet.width; ++x)
      for (int32_t copy = 0; copy < scale; ++copy)
        std::memcpy(first + (int64_t{x} * scale + copy) * 4, sheet.PixelPtr(x, y), 4);
    for (int32_t row = 1; row < scale; ++row)
      std::memcpy(large->PixelPtr(0, y * scale + row), first, static_cast<size_t>(large->RowBytes()));
  }
  return large;
}

} // namespace

int32_t PreviewScale(int32_t asked, int32_t width, int32_t height, const std::vector<PixelRect>& rects, int64_t limit)
{
  int32_t scale = asked;
  if (scale <= 0) {
    int32_t smallest = PREVIEW_SMALLEST_BOX;
    for (const PixelRect& r : rects)
      smallest = std::min({smallest, r.w, r.h});
    scale = (PREVIEW_SMALLEST_BOX + std::max(smallest, 1) - 1) / std::max(smallest, 1);
  }
  const int64_t pixels = int64_t{width} * height;
  while (scale > 1 && pixels * scale * scale > limit)
    --scale;
  return scale;
}

PixmapRef DrawPreview(PixmapRef sheet, const std::vector<PixelRect>& rects, int32_t scale)
{
  PixmapRef preview = scale == 1 ? std::move(sheet) : Enlarged(*sheet, scale);
  // Outlines first, then the numbers over them, so that no later outline
  // runs through a number.
  for (const PixelRect& r : rects)
    Outline(*preview, int64_t{r.x} * scale, int64_t{r.y} * scale, int64_t{r.w} * scale, int64_t{r.h} * scale);
  for (size_t i = 0; i < rects.size(); ++i) {
    const PixelRect& r = rects[i];
    Label(*preview, i, int64_t{r.x} * scale, int64_t{r.y} * scale, int64_t{r.w} * scale, int64_t{r.h} * scale);
  }
  return preview;
}
