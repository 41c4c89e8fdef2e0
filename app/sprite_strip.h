#pragma once
// The sprites of one sheet and the strip they are laid out in.

#include <cstdint>
#include <vector>

#include "image/pixmap.h"

// One extracted sprite: its pixels, their size when it was cut out, and
// where its box lay in the sheet.
struct Timg {
  PixmapRef p;
  int32_t w = 0;
  int32_t h = 0;
  int32_t x = 0;
  int32_t y = 0;

  static Timg Create(PixmapRef pixmap, int32_t x = 0, int32_t y = 0)
  {
    const int32_t w = pixmap->width, h = pixmap->height;
    return Timg{std::move(pixmap), w, h, x, y};
  }
};

// Lays the sprites out left to right, tallest first (equal heights keep
// their extraction order), top-aligned, with gap columns of colour after
// each, in a new RGBA8888 pixmap filled with colour. Empties the list,
// releasing each sprite once it is pasted. When columns is given, it
// receives each sprite's column in the strip, in the list's order. Throws
// std::bad_alloc when the strip cannot be made.
PixmapRef AssembleStrip(uint32_t colour, std::vector<Timg>& sprites, int32_t gap = 1,
                        std::vector<int32_t>* columns = nullptr);
