#pragma once
// The preview: the sheet as it was, each cut rectangle outlined and its
// frame number written beside it, in sheet coordinates.

#include <cstdint>
#include <vector>

#include "app/sprite.h"
#include "image/pixmap.h"

// A colour that stands out against the background: its RGB inverted, fully
// opaque (a mid grey background gives black).
uint32_t ContrastingColour(uint32_t background);

// Draws, in colour, a one-pixel outline just outside every rectangle and the
// rectangle's number (its index) in 3 x 5 digits above its top-left corner,
// or below the rectangle when there is no room above. Everything is clipped
// to the pixmap, which must be RGBA8888.
void DrawPreview(TPixmap& sheet, const std::vector<PixelRect>& rects, uint32_t colour);
