#pragma once
// The frames of an animated WebP found in one walk over its chunks. libwebp's
// demuxer finds frame n by stepping through its list from the first, so
// visiting every frame through it costs time in the square of their count;
// this walk reads the frames as the demuxer parses them, in file order.

#include <cstddef>
#include <cstdint>
#include <vector>

struct WebPFrameChunk {
  int32_t x = 0, y = 0;          // on the canvas
  int32_t width = 0, height = 0; // the bitstream's own
  const uint8_t* data = nullptr; // ALPH (when there is one) through VP8 or VP8L
  size_t size = 0;
  int32_t durationMs = 0;
  bool hasAlpha = false;
  bool blends = false;       // over the canvas; else it replaces its rectangle
  bool clearedAfter = false; // its rectangle is cleared once it was shown
};

// The frames of the animated WebP in bytes[0, size), as libwebp's demuxer
// lists them; empty when a field is out of range, a chunk runs past the RIFF
// chunk or the file is not an animation.
std::vector<WebPFrameChunk> ListWebPFrameChunks(const uint8_t* bytes, size_t size);
