#pragma once
// Every frame of an animated GIF or WebP, when a reader asks for them: the
// decoders then composite each frame as a viewer shows it and lay the frames
// left to right in one RGBA8888 sheet, each as wide as the canvas, and say
// here how wide a frame is and how long each shows. A file of one frame, or
// a decoder asked for nothing, gives the first frame alone, as it always did.

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/image_size.h"
#include "image/pixmap.h"

struct AnimationFrames {
  int32_t frameWidth = 0;              // 0: the image is one frame
  std::vector<int32_t> durationsMs;    // one for each frame; 0: not given
};

// Where this thread's decoders put the frames; nullptr while no reader
// asks for them.
inline thread_local AnimationFrames* wantedFrames = nullptr;

// Asks this thread's decoders for every frame while it lives.
class AllFramesWanted {
public:
  explicit AllFramesWanted(AnimationFrames* frames) : _before(wantedFrames) { wantedFrames = frames; }
  ~AllFramesWanted() { wantedFrames = _before; }
  AllFramesWanted(const AllFramesWanted&) = delete;
  AllFramesWanted& operator=(const AllFramesWanted&) = delete;

private:
  AnimationFrames* _before;
};

// Refuses a sheet of count frames of width x height before it is allocated.
inline void RefuseHugeSheet(int64_t count, int64_t width, int64_t height)
{
  if (count > 0 && width > 0 && count > imagePixelLimit / width)
    throw ImageTooLarge(count * width, height);
  RefuseHugeImage(count * width, height);
}

// Copies one composited RGBA8888 frame of width x height pixels, rows pitch
// bytes apart, to column x of sheet, whose pixels are all 0: of each row only
// the part from its first to its last pixel that is not 0 (transparent
// black), so that a large canvas with small frames on it costs the sheet's
// memory only where there are pixels.
inline void CopyFrameToSheet(const uint8_t* frame, int64_t pitch, int32_t width, int32_t height, Pixmap& sheet,
                             int32_t x)
{
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = frame + y * pitch;
    const auto zero = [row](int32_t i) {
      uint32_t pixel;
      std::memcpy(&pixel, row + int64_t{i} * 4, 4);
      return pixel == 0;
    };
    int32_t left = 0, right = width;
    while (left < right && zero(left))
      ++left;
    while (right > left && zero(right - 1))
      --right;
    if (left < right)
      std::memcpy(sheet.PixelPtr(x + left, y), row + int64_t{left} * 4, static_cast<size_t>(right - left) * 4);
  }
}
