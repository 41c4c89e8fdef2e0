#pragma once
// The libdeflate engine of the range driver (image/write/deflate_range_driver.h).
// libdeflate works on whole buffers only and can neither continue another
// stream nor take a preset dictionary: each range is filtered into a buffer
// and compressed on its own, and every range but the last is then made one
// that another may follow (image/write/deflate_libdeflate_join.h).

#include <cstdint>

#include "image/write/deflate_range_driver.h"
#include "image/write/png_row_filter.h"

// libdeflate's levels run from 0 (stored blocks only) to 12: 6 is well past
// zlib's level 9 in speed and near it in size; 12, its slowest, searches for
// the cheapest way through the data and is often a few percent smaller than
// zlib's level 9.
inline constexpr int FAST_LEVEL = 6;
inline constexpr int SMALLEST_LEVEL = 12;

// The complete zlib stream of pixmap's rows filtered with filter, compressed
// at libdeflate's level in one call, as one piece: all rows are filtered (on
// up to threads threads) into one buffer first. Empty when libdeflate fails
// or level is none of libdeflate's; memory that runs out raises
// std::bad_alloc.
ZlibPieces DeflateWholeLibdeflate(const Pixmap& pixmap, PngFilter filter, int level, int32_t threads);

// The same in ranges of at least minBytes, compressed on up to threads
// threads: each thread filters a range into a buffer it keeps for its next
// range and compresses it without the bytes before it. Costs some hundred
// bytes per seam; with one range, the bytes DeflateWholeLibdeflate gives.
// Empty as for DeflateWholeLibdeflate.
ZlibPieces DeflateRangesLibdeflate(const Pixmap& pixmap, PngFilter filter, int level, int32_t threads,
                                    int64_t minBytes = MIN_RANGE_BYTES);
