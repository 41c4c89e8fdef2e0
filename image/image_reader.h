#pragma once

#include <memory>

#include "console/io_stream.h"
#include "console/text_string.h"
#include "image/pixmap.h"

// Decodes the file at path with the first decoder that accepts it (TGA, PNG,
// JPEG, BMP, GIF, WebP, in that order), or gives nullptr: a missing file, an unknown
// format and damaged data all look the same to the caller. An image larger
// than MAX_IMAGE_PIXELS raises TImageTooLarge (image/image_size.h) instead.
PixmapRef ReadImageFile(const String& path);

// The same for a stream positioned where the data begins; every decoder is
// offered the data from that position.
PixmapRef ReadImageStream(const std::shared_ptr<TStream>& stream);
