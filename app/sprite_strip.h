#pragma once
// The sprites of one sheet and the strip they are laid out in.

#include <cstdint>
#include <vector>

#include "image/pixmap.h"

// One extracted sprite: its pixels and their size when it was cut out.
struct Timg {
  PixmapRef p;
  int32_t w = 0;
  int32_t h = 0;

  static Timg Create(PixmapRef pixmap)
  {
    const int32_t w = pixmap->width, h = pixmap->height;
    return Timg{std::move(pixmap), w, h};
  }
};

// Lays the sprites out left to right, tallest first (equal heights keep
// their extraction order), top-aligned, with one column of colour after
// each, in a new RGBA8888 pixmap filled with colour. Empties the list,
// releasing each sprite once it is pasted. Throws std::bad_alloc when the
// strip cannot be made.
PixmapRef AssembleStrip(uint32_t colour, std::vector<Timg>& sprites);
