#pragma once
// Sprites stored turned a quarter in the result, for layouts that turn them
// to pack tighter. Atlas formats disagree on the direction: each says which
// way its readers turn the pixels back.

#include "image/pixmap.h"

enum class QuarterTurn { Clockwise, CounterClockwise };

// A new RGBA8888 pixmap of the sprite turned a quarter: height x width.
// Throws std::bad_alloc when it cannot be made.
PixmapRef TurnedRgba(const Pixmap& sprite, QuarterTurn turn);
