#pragma once
// The rows of a pixmap as PNG stores them before filtering: 8-bit samples in
// PNG's channel order. I8 stays grey (colour type 0); BGR888 and RGB888
// become R, G, B (2); BGRA8888 and RGBA8888 become R, G, B, A (6); A8 has no
// layout of its own and goes out as white with alpha (6).

#include <cstdint>
#include <vector>

#include "image/pixmap.h"

struct PngLayout {
  PixelFormat format; // the pixel format whose bytes are PNG's samples
  uint8_t colourType;
  int32_t channels;  // samples per pixel, also the filters' byte distance
};

PngLayout PngLayoutFor(PixelFormat pixmapFormat);

// Hands out rows one at a time, converted where the pixmap's layout differs
// from PNG's. A row stays valid until the second Row call after it, so a
// filter can hold the previous row and the current one.
class PngRawRows {
public:
  explicit PngRawRows(const Pixmap& pixmap);

  // Samples per row: width * channels, in 64 bits.
  int64_t Bytes() const { return _bytes; }
  const uint8_t* Row(int32_t y);

private:
  const Pixmap& _pixmap;
  PngLayout _layout;
  int64_t _bytes;
  std::vector<uint8_t> _buffers[2];
  int _next = 0;
};
