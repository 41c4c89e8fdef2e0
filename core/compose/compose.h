#pragma once
// Composing the result: every sprite's pixels at its place in the layout,
// the background colour everywhere else.

#include <cstdint>
#include <vector>

#include "core/background/content_rule.h"
#include "core/layout/layout.h"
#include "core/sprite.h"
#include "image/pixmap.h"

// A new RGBA8888 pixmap of one page of the layout, its sprites' edge pixels
// repeated around them as far as the layout extrudes. Each sprite's pixels
// are let go once they are in it (the sprites keep their sizes and places);
// the sprites of other pages are left alone. Frames, extrusion included,
// must not overlap, except where the layout draws one sprite's place from
// another's pixels. Throws std::bad_alloc when the result cannot be made.
PixmapRef ComposeResult(const Layout& layout, int32_t page, std::vector<Sprite>& sprites, uint32_t colour);

// The same, given the sprites on that page (as SpritesByPage gives them),
// so that composing every page costs time in proportion to the sprites,
// not sprites times pages.
PixmapRef ComposeResult(const Layout& layout, int32_t page, const std::vector<size_t>& onPage,
                        std::vector<Sprite>& sprites, uint32_t colour);

// The rectangles of a page that its sprites (onPage, as SpritesByPage gives
// them) give pixels to: each frame on it with its extrusion.
std::vector<PixelRect> PageFrames(const Layout& layout, const std::vector<size_t>& onPage);

// The pixels of an RGBA8888 pixmap that rule counts as background become
// 0x00000000: all of them, or with outside only those a fill through
// background (4-connected) reaches from the pixmap's edge, so background-
// coloured areas a sprite encloses stay as they are.
void MakeTransparent(const ContentRule& rule, bool outside, Pixmap& rgba);
