#pragma once
// One zlib stream deflated on several threads. The filtered rows, read as
// one run of bytes, are split into ranges (a seam may fall inside a row);
// each range is deflated on its own, primed with the last 32 KiB of filtered
// bytes before it as preset dictionary (so matches still reach back across
// the seam), and ended with a sync flush, which closes its last block on a
// byte boundary without marking it final. The ranges' raw deflate data then
// simply follow each other; only the last range finishes the stream. The
// zlib header goes in front, and the Adler-32 sums of the ranges, combined,
// go at the end.

#include <cstdint>
#include <functional>
#include <vector>

#include "image/png_row_filter.h"

struct TRowRange {
  int32_t first;
  int32_t end; // one past the last row
};

// Filtered data below this stays one range: splitting would cost more than
// it brings.
inline constexpr int64_t MIN_RANGE_BYTES = int64_t{1} << 20;

// rows rows of rowBytes filtered bytes each, split for filtering on threads
// threads: ranges of at least minBytes (but never less than one row), at
// most one per thread. In order, covering every row. rows must be positive.
std::vector<TRowRange> PlanRanges(int32_t rows, int64_t rowBytes, int32_t threads,
                                  int64_t minBytes = MIN_RANGE_BYTES);

// A stretch of the filtered rows' bytes: [begin, end).
struct TByteRange {
  int64_t begin;
  int64_t end;
};

// Ranges each thread takes in turn. Rows deflate at very different speeds
// (a strip's tall sprites fill its top rows, its bottom rows are mostly
// background), so one range per thread leaves one thread working alone at
// the end; a few smaller ranges each keep both busy, at a cost of some
// bytes per seam.
inline constexpr int32_t RANGES_PER_THREAD = 6;

// total filtered bytes split for threads threads: one range for one thread
// (exactly the bytes of a plain encoder) or when total holds fewer than two
// ranges of minBytes; otherwise up to RANGES_PER_THREAD ranges per thread,
// each at least minBytes. In order, covering every byte. total must be
// positive.
std::vector<TByteRange> PlanByteRanges(int64_t total, int32_t threads, int64_t minBytes = MIN_RANGE_BYTES);

// The pieces of a complete zlib stream, in order.
using TZlibPieces = std::vector<std::vector<uint8_t>>;

// pixmap's rows filtered with filter and deflated at zlib level (0-9) on up
// to threads threads (0: all the hardware has), in the ranges
// PlanByteRanges gives. Empty when memory runs out or zlib fails.
TZlibPieces DeflateInRanges(const TPixmap& pixmap, PngFilter filter, int32_t level, int32_t threads,
                            int64_t minBytes = MIN_RANGE_BYTES);

// One range's raw deflate data, ended so that the next may follow unless it
// is the last, with the Adler-32 and count of the bytes it holds (the count
// filled in by CompressInRanges).
struct TDeflatedRange {
  std::vector<uint8_t> bytes;
  uint32_t adler = 1;
  int64_t length = 0;
};

// Compresses one range into result's bytes and Adler-32, ended so that the
// next may follow unless last, telling advance of the filtered bytes it has
// done as it goes. false when the compressor fails; memory that runs out
// raises std::bad_alloc.
using TRangeJob = std::function<bool(TByteRange range, bool last, TDeflatedRange& result,
                                     const std::function<void(int64_t)>& advance)>;

// The filtered rows of pixmap in the ranges PlanByteRanges gives, each
// through job on up to threads threads, then joined as one zlib stream:
// zlib's header for level (0-9, and above for the slowest class) and
// strategy in front, the ranges' combined Adler-32 at the end. Empty when
// memory runs out or a job fails; anything else a job raises goes on to the
// caller.
TZlibPieces CompressInRanges(const TPixmap& pixmap, int32_t threads, int64_t minBytes, int32_t level, int strategy,
                             const TRangeJob& job);

// Total bytes of pieces.
int64_t PiecesSize(const TZlibPieces& pieces);
