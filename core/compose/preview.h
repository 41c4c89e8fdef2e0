#pragma once
// The preview: the sheet as it was, scaled up so that small sprites can be
// told apart, each cut rectangle outlined and numbered inside.

#include <cstdint>
#include <vector>

#include "core/sprite.h"
#include "image/pixmap.h"

// The smallest box side, in preview pixels, that the default scale reaches.
inline constexpr int32_t PREVIEW_SMALLEST_BOX = 8;

// The scale a preview of a width x height sheet is drawn at: asked, or when
// asked is 0, the least that makes the shorter side of the smallest rectangle
// PREVIEW_SMALLEST_BOX pixels; lowered while the preview would hold more than
// limit pixels, never below 1.
int32_t PreviewScale(int32_t asked, int32_t width, int32_t height, const std::vector<PixelRect>& rects, int64_t limit);

// The sheet (RGBA8888; drawn on in place at scale 1) with every pixel a
// scale x scale square; a dashed outline, alternately light and dark so that
// it shows on any art, just outside every rectangle; and over that, each
// rectangle's number (its index) in 3 x 5 digits, light on a dark patch, in
// the rectangle's top-left corner when the patch fits inside it (left out
// when it does not). Throws ResultTooLarge when the enlarged sheet would
// pass MAX_IMAGE_PIXELS or a side of INT32_MAX, and std::bad_alloc without
// memory.
PixmapRef DrawPreview(PixmapRef sheet, const std::vector<PixelRect>& rects, int32_t scale);
