#pragma once
// The cut loop: narrow the sheet to its content, take out the group of
// connected content pixels that starts at the leftmost content pixel of the
// top row, report its box, erase the box, and again, until only background
// is left.

#include <cstdint>
#include <vector>

#include "app/sprite_strip.h"
#include "image/pixmap.h"

// One position in the flood fill's queue, in sheet coordinates.
struct TPos {
  int32_t x;
  int32_t y;
};

struct CutOptions {
  // Pixels touching only at a corner belong to one group too.
  bool eightConnected = false;
  // Every pixel whose alpha is 0 counts as background, whatever its colour.
  bool alphaIsBackground = false;
  // Groups of fewer content pixels are erased but neither reported nor kept.
  int64_t minArea = 0;
};

// Cuts the sprites out of one sheet, printing each kept sprite's line, and
// gives them in extraction order, each with its place in the sheet. The
// sheet is consumed: it is converted to (or, when it already is, used as) an
// RGBA8888 working copy and erased in place. Working in RGBA means every
// background colour, representable in the sheet's own format or not, erases
// to exactly itself, so the loop ends.
std::vector<Timg> CutSprites(uint32_t colour, PixmapRef sheet, const CutOptions& options = {});
