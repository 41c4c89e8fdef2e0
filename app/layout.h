#pragma once
// Laying sprites out in the result: a pure function from the sprites' sizes
// to each sprite's place and the result's size. No pixels are touched, so
// every layout can be checked on sizes alone.

#include <cstdint>
#include <vector>

#include "app/sprite.h"

struct SpriteSize {
  int32_t w = 0;
  int32_t h = 0;
};

struct LayoutOptions {
  // Background columns between neighbours in the strip.
  int32_t gap = 1;
};

struct Layout {
  int32_t width = 0;
  int32_t height = 0;
  // Each sprite's rectangle in the result, in the order the sizes were given.
  std::vector<PixelRect> frames;
};

// One row, tallest first (equal heights keep their order), top-aligned,
// gap columns between neighbours and none after the last. Throws
// std::bad_alloc when the row would be wider than a pixmap can be.
Layout LayOutStrip(const std::vector<SpriteSize>& sizes, const LayoutOptions& options);

// The sizes of sprites, in their order.
std::vector<SpriteSize> SizesOf(const std::vector<Timg>& sprites);
