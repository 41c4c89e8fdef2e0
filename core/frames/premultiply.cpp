/*
 * Scales colour channels by the alpha beside them, in one packed ARGB value or across a whole
 * pixmap in place; a second pass over the same pixels would darken translucent ones again.
 */
#include "core/frames/premultiply.h"

uint32_t PremultipliedArgb(uint32_t argb)
{
  const uint32_t a = argb >> 24;
  return MakeArgb(a, PremultipliedChannel((argb >> 16) & 0xFF, a), PremultipliedChannel((argb >> 8) & 0xFF, a),
                  PremultipliedChannel(argb & 0xFF, a));
}

void Premultiply(Pixmap& rgba)
{
  for (int32_t y = 0; y < rgba.height; ++y) {
    uint8_t* p = rgba.PixelPtr(0, y);
    for (int32_t x = 0; x < rgba.width; ++x, p += 4) {
      const uint32_t a = p[3];
      p[0] = PremultipliedChannel(p[0], a);
      p[1] = PremultipliedChannel(p[1], a);
      p[2] = PremultipliedChannel(p[2], a);
    }
  }
}
