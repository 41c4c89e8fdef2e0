#pragma once
// Alpha blending of an animated WebP's frame over the canvas, in RGBA bytes
// that are not premultiplied, with exactly the integer arithmetic of
// libwebp's animation decoder, so that our frames equal its frames byte for
// byte. Its rounding is its own: the canvas's weight is
// alpha * (256 - frameAlpha) / 256, and a colour is scaled by 2^24 / alpha
// rounded down, so a colour blended over transparent black can come out one
// lower than it went in.

#include <cstdint>
#include <cstring>

// Blends count RGBA pixels of frame over those of canvas, into canvas. An
// opaque frame pixel replaces the canvas's; a transparent one leaves it.
inline void BlendRowOver(uint8_t* canvas, const uint8_t* frame, int32_t count)
{
  for (int32_t i = 0; i < count; ++i, canvas += 4, frame += 4) {
    const uint32_t frameAlpha = frame[3];
    if (frameAlpha == 0xFF) {
      std::memcpy(canvas, frame, 4);
      continue;
    }
    if (frameAlpha == 0)
      continue;
    // Below 256: frameAlpha + 255 * (256 - frameAlpha) / 256 < 256.
    const uint32_t canvasWeight = (canvas[3] * (256 - frameAlpha)) >> 8;
    const uint32_t alpha = frameAlpha + canvasWeight;
    const uint32_t scale = (uint32_t{1} << 24) / alpha;
    // Each sum is at most 255 * alpha, so its product with scale stays
    // below 2^32 and the result below 256.
    for (int c = 0; c < 3; ++c)
      canvas[c] = static_cast<uint8_t>(((frame[c] * frameAlpha + canvas[c] * canvasWeight) * scale) >> 24);
    canvas[3] = static_cast<uint8_t>(alpha);
  }
}
