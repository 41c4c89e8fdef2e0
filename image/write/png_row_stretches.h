#pragma once
// A row filtered a stretch of pixels at a time, for rows too wide to hold
// filtered whole: a one-row strip of 268 million pixels is 1 GiB a copy,
// and the filter of whole rows keeps three. Only the stretch's pixels, the
// ones above them and one pixel of each row to their left are converted,
// into buffers of one piece each; the bytes are those PngRowFilter gives
// for the same row and type.

#include <cstdint>
#include <vector>

#include "image/write/png_raw_rows.h"

// Pixels filtered at once: a few buffers of this many pixels are all a
// stretch costs, and the work per piece dwarfs the calls around it. A
// piece's sum of magnitudes must fit 32 bits: MAX_PIECE_PIXELS at most.
inline constexpr int32_t PIECE_PIXELS = 16384;
inline constexpr int32_t MAX_PIECE_PIXELS = 1 << 22;

class PngRowStretches {
public:
  // piecePixels is clamped to 1 - MAX_PIECE_PIXELS.
  explicit PngRowStretches(const Pixmap& pixmap, int32_t piecePixels = PIECE_PIXELS);

  int32_t PiecePixels() const { return _piecePixels; }
  int32_t Channels() const { return _channels; }

  // Adds to sums[t], for each filter type t whose bit is set in candidates,
  // the sum of signed magnitudes (see image/write/png_row_filter.h) of row y's
  // pixels [from, to) filtered with t. Any stretch; taken a piece at a time.
  void AddSums(int32_t y, int64_t from, int64_t to, uint32_t candidates, uint64_t sums[5]);

  // The samples of row y's pixels [from, to), at most one piece, filtered
  // with type (0-4), without the row's type byte; valid until the next call.
  const uint8_t* Filter(int32_t y, int type, int64_t from, int64_t to);

private:
  // Converts the pixels [from - 1, to) of row y and of the row above into
  // _row and _above; the pixel left of the first and everything above the
  // first row are zeros, as the filters take them.
  void Load(int32_t y, int64_t from, int64_t to);
  void LoadRow(int32_t y, int64_t from, int64_t to, std::vector<uint8_t>& into);

  const Pixmap& _pixmap;
  PixelFormat _sampleFormat;
  int32_t _channels;
  int32_t _piecePixels;
  std::vector<uint8_t> _row, _above, _filtered;
};
