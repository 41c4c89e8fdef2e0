#pragma once

#include "console/text_string.h"
#include "image/pixmap.h"

// Writes pixmap as an 8-bit PNG holding only IHDR, IDAT and IEND, at zlib
// level (clamped to 0-9) with libpng's default filters. True when the whole
// file was written; false when the file cannot be created or the encoder
// fails (nothing printed). A file that refuses bytes raises
// TStreamWriteException.
bool WritePngFile(const TPixmap& pixmap, const String& path, int32_t level);
