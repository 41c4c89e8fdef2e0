#pragma once
// The cut of given rectangles: the frames an atlas names, each cut out of
// the sheet under its own name, instead of groups or grid cells.

#include <cstdint>
#include <vector>

#include "core/atlas_read/atlas_read.h"
#include "core/cut/cut.h"
#include "core/frames/frame_plan.h"

// Hands every rectangle's sprite to the sink in the atlas's order, with the
// rectangle as stored in the sheet as its box. A turned frame is turned
// back. A trimmed frame gets its source size back, the rest of its source
// box background (colour). With trim, each frame is then narrowed to its
// content (options.alphaThreshold and tolerance say what is content) and
// remembers its source box as its cell, so the atlas calls it trimmed; a
// frame of background alone stays whole.
//
// Before anything is cut, throws SheetRefusal when a rectangle reaches past
// the sheet, and ResultTooLarge when the frames are more than
// options.limits allows or their source boxes add up to more pixels.
void CutNamedRects(uint32_t colour, const PixmapRef& sheet, const std::vector<NamedRect>& rects,
                   const CutOptions& options, bool trim, const SpriteSink& sink);

// The page's animations for PlanFrames: CutNamedRects hands a sprite over
// for every rectangle, in order, so a frame's place among the rectangles is
// its sprite's place in cut order.
std::vector<PlannedAnimation> PlannedAnimations(const GivenAtlasPage& page);
