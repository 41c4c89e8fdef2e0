#pragma once
// The colours of an RGBA image as a palette and one index per pixel, for
// PNG's palette colour type (PLTE and tRNS).

#include <cstdint>
#include <optional>
#include <vector>

#include "image/pixmap.h"

// The most colours a palette of 8-bit indexes holds.
inline constexpr int32_t PNG_PALETTE_COLOURS = 256;

struct IndexedPixels {
  // RGBA8888 words; colours with alpha below 255 come first, so that tRNS
  // names only them.
  std::vector<uint32_t> palette;
  int32_t translucent = 0; // how many palette entries have alpha below 255
  PixmapRef indexes;       // FORMAT_I8, the pixmap's size
};

// In one pass over rgba (RGBA8888): the palette in order of first
// appearance (translucent colours moved to the front), and each pixel's
// index. Nothing when the pixels have more than PNG_PALETTE_COLOURS colours.
// Throws std::bad_alloc when the indexes cannot be held.
std::optional<IndexedPixels> IndexColours(const Pixmap& rgba);

// Whether rgba (RGBA8888) has at most PNG_PALETTE_COLOURS colours besides
// those already in seen (RGBA8888 words), which it gains. Stops at the
// first colour past the limit.
bool AddColours(const Pixmap& rgba, std::vector<uint32_t>& seen);
