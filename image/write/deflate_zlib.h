#pragma once
// The zlib engine of the range driver (image/write/deflate_range_driver.h): each
// range is deflated on its own, primed with the last 32 KiB of filtered
// bytes before it as preset dictionary (so matches still reach back across
// the seam), and ended with a sync flush, which closes its last block on a
// byte boundary without marking it final. At level 9 on one thread this is
// exactly libpng's stream.

#include <cstdint>

#include "image/write/deflate_range_driver.h"
#include "image/write/png_row_filter.h"

// pixmap's rows filtered with filter and deflated at zlib level (clamped to
// 0-9) on up to threads threads (0: all the hardware has), in ranges of at
// least minBytes. maxChain above 0 takes level 9's settings but for how
// many earlier strings zlib tries at each byte (level 9's own 4096). Empty
// when memory runs out or zlib fails.
ZlibPieces DeflateRangesZlib(const Pixmap& pixmap, PngFilter filter, int32_t level, int32_t threads,
                              int64_t minBytes = MIN_RANGE_BYTES, int32_t maxChain = 0);
