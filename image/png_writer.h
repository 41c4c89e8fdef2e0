#pragma once
// PNG output: 8 bits per channel, only the chunks IHDR, IDAT and IEND,
// libpng's default (adaptive) filters, 8192-byte IDAT chunks. Colour type by
// pixmap format: I8 grey (0); BGR888 and RGB888 truecolour (2); BGRA8888,
// RGBA8888 and A8 (as white with alpha) truecolour with alpha (6).

#include <cstdint>

#include "console/io_stream.h"
#include "image/pixmap.h"

// Encodes pixmap into stream at zlib level (clamped to 0-9). False when the
// encoder fails (a width or height of 0, memory); nothing is printed. A
// stream that takes no more bytes raises TStreamWriteException.
bool WritePng(const TPixmap& pixmap, TStream& stream, int32_t level);
