#pragma once
// Composing the result: every sprite's pixels at its place in the layout,
// the background colour everywhere else.

#include <cstdint>
#include <vector>

#include "app/layout.h"
#include "app/sprite.h"
#include "image/pixmap.h"

// A new RGBA8888 pixmap of the layout's size. Each sprite's pixels are let
// go once they are in it (the sprites keep their sizes and places). Frames
// must not overlap. Throws std::bad_alloc when the result cannot be made.
PixmapRef ComposeResult(const Layout& layout, std::vector<Timg>& sprites, uint32_t colour);

// Every pixel equal to colour becomes 0x00000000.
void MakeTransparent(uint32_t colour, TPixmap& rgba);
