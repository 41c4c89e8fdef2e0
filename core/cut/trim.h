#pragma once
// Narrowing a pixmap to its content: every pixel whose ARGB value differs
// from the background colour, alpha included.

#include <cstdint>

#include "core/sprite.h"
#include "image/pixmap.h"

// The smallest rectangle holding every pixel that differs from colour, or
// the whole pixmap when none does.
PixelRect ContentRect(uint32_t colour, const Pixmap& pixmap);

// A window onto ContentRect, or the pixmap itself when no pixel differs.
PixmapRef Trim(uint32_t colour, const PixmapRef& pixmap);

// True when every pixel equals colour; a pixmap without pixels is uniform.
bool IsUniform(uint32_t colour, const Pixmap& pixmap);
