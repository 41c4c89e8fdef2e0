#pragma once

#include <functional>
#include <memory>

#include "console/io_stream.h"
#include <string>
#include "image/read/animation_frames.h"
#include "image/image_size.h"
#include "image/pixmap.h"

// How a decoder gives RGB pixels (palette images without transparency
// included): in the file's own layout, RGB888, or widened to RGBA8888 with
// opaque alpha as they are decoded, for a caller that works in RGBA anyway
// (one pass over the image and one block of memory fewer).
enum class RgbLayout { Rgb888, Rgba8888 };

// Decodes the file at path with the first decoder that accepts it (TGA, PNG,
// JPEG, BMP, GIF, WebP, in that order), or gives nullptr: a missing file, an unknown
// format and damaged data all look the same to the caller. An image larger
// than MAX_IMAGE_PIXELS raises ImageTooLarge (image/image_size.h) instead,
// and one whose decoder cannot have the memory for it std::bad_alloc.
PixmapRef ReadImageFile(const std::string& path);

// The same for a stream positioned where the data begins; every decoder is
// offered the data from that position.
PixmapRef ReadImageStream(const std::shared_ptr<IoStream>& stream, RgbLayout rgb = RgbLayout::Rgb888);

// An image read from a file, or why there is none.
struct ImageRead {
  enum class Problem {
    None,
    NoSuchFile,
    IsDirectory,
    PermissionDenied,
    Unreadable,  // another failure to open or read; detail says which
    NotAnImage,  // no decoder takes it: another kind of file, or damaged
    TooLarge,    // more pixels than the tool takes; detail says how many
    OutOfMemory, // a decoder that took the file could not have the memory for it
  };
  PixmapRef image;
  Problem problem = Problem::None;
  std::string detail;
  // For an animation read whole: the frames' width (they lie left to right
  // in image) and durations; frameWidth 0 for an image of one frame.
  AnimationFrames frames;
};

// Reads the file at path through the loader chain. progress, when given,
// hears of every read: bytes so far and the file's size. PNG files follow
// rgb; the other decoders give their own layouts. An image of more than
// maxPixels pixels (at most MAX_IMAGE_PIXELS) is TooLarge, found before
// its pixels are allocated. With allFrames, an animated GIF or WebP gives
// every frame, composited and laid left to right (image/read/animation_frames.h);
// without, its first frame.
ImageRead ReadImage(const std::string& path, const std::function<void(int64_t done, int64_t size)>& progress = {},
                    RgbLayout rgb = RgbLayout::Rgb888, int64_t maxPixels = MAX_IMAGE_PIXELS,
                    bool allFrames = false);
