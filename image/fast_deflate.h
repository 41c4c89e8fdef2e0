#pragma once
// zlib streams from libdeflate, which works on whole buffers only and can
// neither continue another stream nor take a preset dictionary.

#include <cstdint>
#include <vector>

#include "image/deflate_ranges.h"
#include "image/png_row_filter.h"

// libdeflate's levels run from 0 (stored blocks only) to 12: 6 is well past
// zlib's level 9 in speed and near it in size; 12, its slowest, searches for
// the cheapest way through the data and is often a few percent smaller than
// zlib's level 9.
inline constexpr int FAST_LEVEL = 6;
inline constexpr int SMALLEST_LEVEL = 12;

// The complete zlib stream of pixmap's rows filtered with filter, compressed
// at libdeflate's level in one call: all rows are filtered (on every
// thread) into one buffer first. Empty when memory runs out, libdeflate
// fails or level is none of libdeflate's.
std::vector<uint8_t> DeflateWhole(const TPixmap& pixmap, PngFilter filter, int level, int32_t threads);

// The same split into the byte ranges PlanByteRanges gives, compressed on
// up to threads threads: each thread filters a range into a buffer of its
// own and compresses it without the bytes before it, and every range but
// the last is made joinable (image/deflate_libdeflate_join.h). Costs some
// hundred bytes per seam; with one range, the bytes DeflateWhole gives.
// Empty as for DeflateWhole.
TZlibPieces DeflateInRangesFast(const TPixmap& pixmap, PngFilter filter, int level, int32_t threads,
                                int64_t minBytes = MIN_RANGE_BYTES);
