#pragma once
// Every frame of an animated WebP, composited as libwebp's animation decoder
// composites them in RGBA mode, byte for byte, and laid left to right in one
// sheet (image/read/animation_frames.h).

#include <string>

#include "image/read/animation_frames.h"
#include "image/pixmap.h"

// bytes: the whole file, whose header says it is an animation. The sheet,
// with the frames' width and durations put in frames; nullptr for an
// animation of one frame, or one that libwebp cannot read. Raises
// ImageTooLarge for a sheet past the pixel limit and std::bad_alloc without
// memory for it.
PixmapRef DecodeWebPAnimation(const std::string& bytes, AnimationFrames& frames);
