#pragma once

#include "console/text_string.h"
#include "image/pixmap.h"

// Decodes the file at path with the first decoder that accepts it (TGA, PNG,
// JPEG, BMP, in that order), or gives nullptr: a missing file, an unknown
// format and damaged data all look the same to the caller.
PixmapRef ReadImageFile(const String& path);
