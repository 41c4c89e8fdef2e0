#pragma once
// How much searching zlib's level 9 does on some data, counted rather than
// timed, so that the same pixels give the same count on any machine.
//
// Level 9 looks for the longest earlier string at nearly every byte: it
// walks a chain of the earlier positions whose next three bytes hash alike,
// up to 4096 of them (a quarter past a match of 32 bytes), and stops early
// only at a match of 258 bytes. On ordinary pictures the chains are short
// or the first candidates match far, and the walk costs a few steps a
// byte; on two colours in noise every chain is full and no match is long,
// so it walks thousands. The count here follows zlib 1.2's lazy search step
// by step (same hash, window, lengths and skips), so it is close to the
// steps zlib takes; it needs to be no more than close, since it only
// decides which settings the writer uses.

#include <cstdint>
#include <span>
#include <vector>

#include "image/write/png_row_filter.h"

// The steps a chain walk of at most chainLimits[i] candidates would take
// over the searched bytes, one count per limit; bytes is how many bytes
// were searched.
struct SearchWork {
  int64_t bytes = 0;
  std::vector<int64_t> steps;
};

// Counts level 9's search over data[primed, size), the primed bytes before
// it standing for the window behind it (as a preset dictionary does), and
// stops early once the longest walks have taken mostSteps steps, so that
// counting costs little even where the search itself is slow. filtered:
// zlib's Z_FILTERED strategy, which drops matches of 5 bytes and less.
// Adds to work, whose steps hold one count per chainLimits entry, and to
// its bytes those searched.
void CountSearchWork(const uint8_t* data, int64_t primed, int64_t size, bool filtered,
                     std::span<const int32_t> chainLimits, int64_t mostSteps, SearchWork& work);

// The work on a sample of pixmap's rows filtered with filter, as the writer
// deflates them: SAMPLE_BANDS bands spread evenly over the filtered bytes,
// together a SAMPLE_SHARE-th of them but at most SAMPLE_BYTES, each primed
// with the window before it and counted up to BAND_STEPS steps (some 10 ms
// of zlib's time). Depends on the pixels alone, never on threads (which
// only share the filter's adaptive choice on wide rows).
inline constexpr int32_t SAMPLE_BANDS = 8;
inline constexpr int64_t SAMPLE_SHARE = 8;
inline constexpr int64_t SAMPLE_BYTES = int64_t{256} << 10;
inline constexpr int64_t BAND_STEPS = int64_t{2} << 20;
SearchWork SampleSearchWork(const Pixmap& pixmap, PngFilter filter, int32_t threads,
                            std::span<const int32_t> chainLimits);
