#pragma once
// Alpha bleeding: the colour of fully transparent pixels, which linear
// filtering blends into a sprite's edge, taken from the sprite's own
// nearest visible pixel.

#include <vector>

#include "core/sprite.h"
#include "image/pixmap.h"

// Every pixel of rgba (RGBA8888) whose alpha is 0 takes the red, green and
// blue of the nearest pixel whose alpha is above 0, and keeps alpha 0.
// Nearest is by Euclidean distance between pixel centres; of several at
// the same distance the one in the topmost row wins, then the leftmost.
// A pixmap without any visible pixel stays as it is.
void BleedTransparent(Pixmap& rgba);

// The same for the pixels of rgba outside every rectangle of covered, with
// the whole of rgba to draw from: a page's padding takes the colour of the
// nearest visible pixel of any sprite, while the transparent pixels inside
// the frames keep what their own sprite gave them.
void BleedOutside(Pixmap& rgba, const std::vector<PixelRect>& covered);
