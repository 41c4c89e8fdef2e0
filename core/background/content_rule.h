#pragma once
// Which pixels of an RGBA8888 sheet are content: the rule the cut and the
// grid share. Pixels are compared as loaded words, so the test costs one
// load and a compare for the common case.

#include <cstdint>

#include "image/pixmap.h"

class ContentRule {
public:
  // alphaThreshold: every pixel whose alpha is at most this is background
  // (-1: none is). tolerance: a pixel whose every channel is within this of
  // the background's is background.
  ContentRule(uint32_t colour, int32_t alphaThreshold, int32_t tolerance)
      : _background(RgbaWord(colour)),
        _alphaShift(static_cast<uint32_t>(__builtin_ctz(RgbaWord(0xFF000000)))),
        _alphaThreshold(alphaThreshold),
        _tolerance(tolerance)
  {
  }

  bool IsContent(const uint8_t* pixel) const
  {
    const uint32_t word = LoadWord(pixel);
    if (word == _background || static_cast<int32_t>((word >> _alphaShift) & 0xFF) <= _alphaThreshold)
      return false;
    return _tolerance == 0 || !WithinTolerance(word);
  }
  // The background as a word to store.
  uint32_t background() const { return _background; }

private:
  // Every channel within the tolerance of the background's.
  bool WithinTolerance(uint32_t word) const
  {
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = static_cast<int>((word >> shift) & 0xFF), b = static_cast<int>((_background >> shift) & 0xFF);
      if (a - b > _tolerance || b - a > _tolerance)
        return false;
    }
    return true;
  }

  uint32_t _background;
  uint32_t _alphaShift; // where the alpha byte sits in a loaded word
  int32_t _alphaThreshold;
  int32_t _tolerance;
};
