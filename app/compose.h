#pragma once
// Composing the result: every sprite's pixels at its place in the layout,
// the background colour everywhere else.

#include <cstdint>
#include <vector>

#include "app/layout.h"
#include "app/sprite.h"
#include "image/pixmap.h"

// A new RGBA8888 pixmap of one page of the layout, its sprites' edge pixels
// repeated around them as far as the layout extrudes. Each sprite's pixels
// are let go once they are in it (the sprites keep their sizes and places);
// the sprites of other pages are left alone. Frames, extrusion included,
// must not overlap. Throws std::bad_alloc when the result cannot be made.
PixmapRef ComposeResult(const Layout& layout, int32_t page, std::vector<Timg>& sprites, uint32_t colour);

// Every pixel equal to colour becomes 0x00000000.
void MakeTransparent(uint32_t colour, TPixmap& rgba);
