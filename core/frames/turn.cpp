/*
 * Converts each sprite row to RGBA8888 in a scratch buffer, then writes its pixels along one
 * column of a new pixmap with the sides swapped.
 */
#include "core/frames/turn.h"

#include <cstring>
#include <new>
#include <vector>

PixmapRef TurnedRgba(const Pixmap& sprite, QuarterTurn turn)
{
  const int32_t w = sprite.width, h = sprite.height;
  PixmapRef out = Pixmap::Create(h, w, FORMAT_RGBA8888, 4);
  if (!out)
    throw std::bad_alloc();
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  for (int32_t y = 0; y < h; ++y) {
    ConvertRow(sprite.PixelPtr(0, y), sprite.format, row.data(), FORMAT_RGBA8888, w);
    // Clockwise, row y becomes column h - 1 - y, top to bottom;
    // counter-clockwise, column y, bottom to top.
    const bool clockwise = turn == QuarterTurn::Clockwise;
    uint8_t* to = out->PixelPtr(clockwise ? h - 1 - y : y, clockwise ? 0 : w - 1);
    // The result has w rows, so row 1 exists only when w > 1; its distance from row 0 is the byte
    // step, negated to go up.
    const ptrdiff_t step = w > 1 ? (out->PixelPtr(0, 1) - out->PixelPtr(0, 0)) * (clockwise ? 1 : -1) : 0;
    for (int32_t x = 0; x < w; ++x, to += step)
      std::memcpy(to, row.data() + int64_t{x} * 4, 4);
  }
  return out;
}
