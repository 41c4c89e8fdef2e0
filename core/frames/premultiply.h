#pragma once
// Premultiplied alpha: each colour channel times alpha, for engines that
// blend and filter textures stored that way.

#include <cstdint>

#include "image/pixmap.h"

// One channel: c * a / 255, rounded to the nearest (c * a + 127) / 255.
constexpr uint8_t PremultipliedChannel(uint32_t c, uint32_t a)
{
  return static_cast<uint8_t>((c * a + 127) / 255);
}

// An ARGB colour premultiplied.
uint32_t PremultipliedArgb(uint32_t argb);

// Every pixel of rgba (RGBA8888) premultiplied in place; alpha stays.
void Premultiply(Pixmap& rgba);
