#pragma once
// Narrowing a pixmap to its content: every pixel whose ARGB value differs
// from the background colour, alpha included.

#include <cstdint>

#include "image/pixmap.h"

// A window onto the smallest rectangle holding every pixel that differs from
// colour, or the pixmap itself when none does.
PixmapRef Trim(uint32_t colour, const PixmapRef& pixmap);

// True when every pixel equals colour; a pixmap without pixels is uniform.
bool IsUniform(uint32_t colour, const TPixmap& pixmap);
