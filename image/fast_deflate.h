#pragma once
// The fast way to a zlib stream: all rows filtered (on every thread) into
// one buffer, which libdeflate compresses in one call at its level 6.
// libdeflate works on whole buffers only, so the filtered image is held
// once; it cannot continue another stream, so the compression itself runs
// on one thread.

#include <cstdint>
#include <vector>

#include "image/png_row_filter.h"

// libdeflate's level: well past zlib's level 9 in speed, near it in size.
inline constexpr int FAST_LEVEL = 6;

// The complete zlib stream of pixmap's rows filtered with filter; empty when
// memory runs out.
std::vector<uint8_t> DeflateFast(const TPixmap& pixmap, PngFilter filter, int32_t threads);
