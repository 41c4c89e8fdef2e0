#pragma once
// The filtered rows of an image read as one run of bytes, a range at a
// time, as the deflate engines take them. Rows of ordinary width are
// filtered whole as they are read (image/write/png_row_filter.h), their adaptive
// choice made there and then. Rows wider than WIDE_ROW_BYTES are filtered
// a piece at a time (image/write/png_row_stretches.h), so that a range that
// starts or ends inside one filters only its part and holds a few pieces,
// not copies of the row; as the adaptive choice needs the whole row, each
// such row's filter type is chosen beforehand, once for all ranges.

#include <cstdint>
#include <optional>
#include <vector>

#include "image/write/png_row_filter.h"
#include "image/write/png_row_stretches.h"

// Filtered rows longer than this are wide. Shorter ones are filtered whole:
// a deflate range is at least this long (image/write/deflate_range_driver.h), so
// filtering such a row again for a range that ends inside it costs little,
// and its buffers little memory.
inline constexpr int64_t WIDE_ROW_BYTES = int64_t{1} << 20;

// How the rows are filtered: filter for every row, and for wide rows the
// type each one takes (filter's own, or the adaptive choice).
struct RowFilterPlan {
  PngFilter filter = PngFilter::ADAPTIVE;
  std::vector<uint8_t> wideRowTypes; // one per row when rows are wide; else empty
};

// The plan for pixmap's rows filtered with filter, rows wider than
// wideRowBytes filtered bytes counting as wide; their adaptive choice is
// made on up to threads threads (0: as many as the hardware runs at once).
RowFilterPlan PlanRowFilters(const Pixmap& pixmap, PngFilter filter, int32_t threads,
                             int64_t wideRowBytes = WIDE_ROW_BYTES);

class FilteredBytes {
public:
  // plan must outlive this.
  FilteredBytes(const Pixmap& pixmap, const RowFilterPlan& plan, int32_t piecePixels = PIECE_PIXELS);

  // Bytes of one filtered row: the type byte and the samples.
  int64_t RowBytes() const { return _rowBytes; }

  // Hands [begin, end) to take in pieces of at most one row (for wide rows,
  // at most a type byte or one piece of pixels).
  template <typename Take>
  void Read(int64_t begin, int64_t end, Take&& take)
  {
    for (int64_t at = begin; at < end;) {
      const Piece piece = PieceAt(at, end);
      take(piece.data, piece.size);
      at += piece.size;
    }
  }

private:
  struct Piece {
    const uint8_t* data;
    int64_t size;
  };
  // The bytes from at on, up to end, that one row or one piece of it holds.
  Piece PieceAt(int64_t at, int64_t end);
  Piece WidePieceAt(int32_t y, int64_t offset, int64_t most);

  const RowFilterPlan& _plan;
  std::optional<PngRowFilter> _whole;
  std::optional<PngRowStretches> _stretches;
  int64_t _rowBytes;
  int64_t _width;
  uint8_t _typeByte = 0;
};
