#pragma once
// The run-length encodings of 8- and 4-bit BMP files (compression 1 and 2).

#include <array>
#include <cstdint>

#include "console/io_stream.h"
#include "image/pixmap.h"

using BmpPalette = std::array<uint32_t, 256>;

// Reads run-length data from the stream into a BGRA pixmap whose pixels are
// all 0 and whose bottom row is the first one stored. Pixels the data skips
// (with an end of line, an end of bitmap or a delta) stay 0: fully
// transparent. Raises StreamReadException when the data ends before an end
// of bitmap or the last row.
void ReadRunLengthRows(IoStream& stream, int32_t bitsPerIndex, const BmpPalette& palette, Pixmap& pixmap);
