#pragma once
// What the stages hand each other: rectangles of pixels and the sprites the
// cut gives.

#include <cstdint>
#include <string>

#include "image/pixmap.h"

struct PixelRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// One extracted sprite: its pixels, their size when it was cut out, and
// where its box lay in the sheet. The pixels go once the result is composed;
// the size and place stay for the writers.
struct Sprite {
  PixmapRef pixels;
  int32_t w = 0;
  int32_t h = 0;
  int32_t x = 0;
  int32_t y = 0;
  // For a frame trimmed out of a grid cell: that cell in the sheet;
  // w == 0 for every other sprite.
  PixelRect cell{};
  // How long the frame shows, in milliseconds, when its source says (a
  // frame of an animated image); 0: not given.
  int32_t durationMs = 0;
  // The name an atlas gave the frame; empty for sprites the tool numbers.
  std::string name;

  static Sprite Create(PixmapRef pixmap, int32_t x = 0, int32_t y = 0)
  {
    const int32_t w = pixmap->width, h = pixmap->height;
    return Sprite{std::move(pixmap), w, h, x, y, {}, 0, {}};
  }

  PixelRect SheetRect() const { return {x, y, w, h}; }
};
