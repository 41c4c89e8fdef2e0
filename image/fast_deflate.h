#pragma once
// A zlib stream from libdeflate: all rows filtered (on every thread) into
// one buffer, which libdeflate compresses in one call. libdeflate works on
// whole buffers only, so the filtered image is held once; it cannot continue
// another stream, so the compression itself runs on one thread.

#include <cstdint>
#include <vector>

#include "image/png_row_filter.h"

// libdeflate's levels: 6 is well past zlib's level 9 in speed and near it in
// size; 12, its slowest, searches for the cheapest way through the data and
// is often a few percent smaller than zlib's level 9.
inline constexpr int FAST_LEVEL = 6;
inline constexpr int SMALLEST_LEVEL = 12;

// The complete zlib stream of pixmap's rows filtered with filter, compressed
// at libdeflate's level; empty when memory runs out.
std::vector<uint8_t> DeflateWhole(const TPixmap& pixmap, PngFilter filter, int level, int32_t threads);
