#pragma once
// One zlib stream compressed on several threads, whatever the engine. The
// filtered rows, read as one run of bytes, are split into ranges (a seam may
// fall inside a row); the threads take the ranges in turn and an engine
// (image/write/deflate_zlib.h, image/write/deflate_libdeflate.h) compresses each into
// raw deflate data that the next range's data may simply follow; only the
// last range finishes the stream. The zlib header goes in front, and the
// Adler-32 sums of the ranges, combined, go at the end.

#include <cstdint>
#include <functional>
#include <vector>

#include "image/pixmap.h"

// A stretch [begin, end) of the filtered rows' bytes, or of the rows
// themselves.
struct Range {
  int64_t begin;
  int64_t end;
};

// Deflate's window, how far back a match may reach: the largest there is,
// in every engine.
inline constexpr int DEFLATE_WINDOW_BITS = 15;

// Filtered data below this stays one range: splitting would cost more than
// it brings.
inline constexpr int64_t MIN_RANGE_BYTES = int64_t{1} << 20;

// Ranges each thread takes in turn. Rows deflate at very different speeds
// (a strip's tall sprites fill its top rows, its bottom rows are mostly
// background), so one range per thread leaves one thread working alone at
// the end; a few smaller ranges each keep both busy, at a cost of some
// bytes per seam.
inline constexpr int32_t RANGES_PER_THREAD = 6;

// total units (bytes or rows) split for threads threads (0: as many as the
// hardware runs at once): one range for one thread (exactly the bytes of a
// plain encoder) or when total holds fewer than two ranges of minSize;
// otherwise as many ranges of at least minSize as total holds, up to
// perThread per thread. In order, covering every unit, as even as can be.
// total must be positive.
std::vector<Range> PlanRanges(int64_t total, int32_t threads, int64_t minSize = MIN_RANGE_BYTES,
                               int32_t perThread = RANGES_PER_THREAD);

// rows rows of rowBytes filtered bytes each, split for filtering on threads
// threads: ranges of rows holding at least minBytes (but never less than
// one row), at most one per thread. rows must be positive.
std::vector<Range> PlanRowRanges(int32_t rows, int64_t rowBytes, int32_t threads,
                                  int64_t minBytes = MIN_RANGE_BYTES);

// The pieces of a complete zlib stream, in order.
using ZlibPieces = std::vector<std::vector<uint8_t>>;

// One range's raw deflate data, ended so that the next may follow unless it
// is the last, with the Adler-32 and count of the bytes it holds (the count
// filled in by CompressInRanges).
struct DeflatedRange {
  std::vector<uint8_t> bytes;
  uint32_t adler = 1;
  int64_t length = 0;
};

// Compresses one range of filtered bytes into result's bytes and Adler-32,
// ended so that the next may follow unless last, telling advance of the
// filtered bytes it has done as it goes. false when the engine fails;
// memory that runs out raises std::bad_alloc.
using RangeJob = std::function<bool(Range range, bool last, DeflatedRange& result,
                                     const std::function<void(int64_t)>& advance)>;

// The filtered rows of pixmap in the ranges PlanRanges gives (at least
// minBytes each), each through job on up to threads threads, then joined as
// one zlib stream: zlib's header for level (0-9, and above for the slowest
// class) and strategy in front, the ranges' combined Adler-32 at the end.
// Empty when a job fails; std::bad_alloc, and anything else a job raises,
// goes on to the caller.
ZlibPieces CompressInRanges(const Pixmap& pixmap, int32_t threads, int64_t minBytes, int32_t level, int strategy,
                             const RangeJob& job);

// Total bytes of pieces.
int64_t PiecesSize(const ZlibPieces& pieces);
