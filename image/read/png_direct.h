#pragma once
// The common sheet, 8-bit RGB or RGBA without interlacing, decoded without
// libpng's row interface: all image data is inflated at once by libdeflate
// into the end of the pixmap's own block, and the rows are unfiltered from
// there into place, front to back (a row's pixels never overtake the data of
// the rows after it). On the benchmark sheets this takes half of libpng's
// time.
//
// Only a file with nothing unusual about it is taken: chunks in the plain
// order with every CRC right, no palette or transparency chunk, no
// ancillary chunk large enough for libpng to refuse, one zlib stream that
// ends exactly with the image data, and every filter type known. Anything
// else gives nullptr, and the caller asks libpng, whose answer stands: so
// this path never decides whether a file is readable, only how fast a
// readable one is read.

#include "console/io_stream.h"
#include "image/pixmap.h"

// stream is positioned after the 8-byte signature and knows its size; where
// it is left is undefined. rgbAsRgba as for PixmapLoaderPNG. Raises
// nothing but ImageTooLarge, for a file libpng would read up to the same
// refusal.
PixmapRef DecodePngDirect(IoStream& stream, bool rgbAsRgba);
