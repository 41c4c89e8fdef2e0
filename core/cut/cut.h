#pragma once
// The cut: narrow the sheet to its content, take out the group of connected
// content pixels that starts at the leftmost content pixel of the top row,
// hand it on, erase its box, and again, until only background is left. The
// cut prints nothing: each sprite goes to a sink.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/layout/result_limit.h"
#include "core/sprite.h"
#include "image/pixmap.h"

struct CutOptions {
  // Pixels touching only at a corner belong to one group too.
  bool eightConnected = false;
  // Every pixel whose alpha is at most this counts as background, whatever
  // its colour; -1: alpha alone makes nothing background.
  int32_t alphaThreshold = -1;
  // A pixel whose every channel differs from the background's by at most
  // this counts as background.
  int32_t tolerance = 0;
  // Sprites of fewer content pixels are erased but neither reported nor kept.
  int64_t minArea = 0;
  // The sum of every box's area (kept or dropped), the number of kept
  // sprites, with --merge the groups kept track of at once and with --exact
  // the runs, may not pass these: ResultTooLarge is raised first.
  ResultLimits limits;
  // A sprite holds its own groups' pixels alone: the rest of its box is
  // background, and only those pixels are erased from the sheet, so other
  // groups reaching into the box stay whole for their own turn.
  bool exact = false;
  // -1: every group is a sprite of its own. Otherwise groups whose boxes
  // have at most merge pixels between them, horizontally and vertically,
  // are one sprite, and so on from box to box (0: boxes that touch or
  // overlap, at a corner too): the sprite of the group at the leftmost
  // content pixel of the top row, among the groups of the sheet as it
  // stands. Its box is the union of theirs, and its area, for minArea, the
  // sum of theirs.
  int32_t merge = -1;
};

// Receives each kept sprite in extraction order, with its box in the
// coordinates of what was left of the sheet when it was cut.
using SpriteSink = std::function<void(Sprite sprite, const PixelRect& viewBox)>;

// Cuts the sprites out of one sheet. The sheet is consumed: it is converted
// to (or, when it already is, used as) an RGBA8888 working copy and erased in
// place. Working in RGBA means every background colour, representable in the
// sheet's own format or not, erases to exactly itself, so the loop ends.
void CutSprites(uint32_t colour, PixmapRef sheet, const CutOptions& options, const SpriteSink& sink);

// The same, gathering the sprites in extraction order.
std::vector<Sprite> CutSprites(uint32_t colour, PixmapRef sheet, const CutOptions& options = {});
