#pragma once
// Every frame of an animated GIF or WebP, when a reader asks for them: the
// decoders then composite each frame as a viewer shows it and lay the frames
// left to right in one RGBA8888 sheet, each as wide as the canvas, and say
// here how wide a frame is and how long each shows. A file of one frame, or
// a decoder asked for nothing, gives the first frame alone, as it always did.

#include <cstdint>
#include <vector>

#include "image/image_size.h"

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
