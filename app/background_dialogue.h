#pragma once
// The background stage's side on the console: the colour question, its
// answer, and the colour a sheet is cut with.

#include <cstdint>

#include "app/background.h"
#include "console/text_string.h"

// The background colour an answer names: three comma-separated numbers
// (red, green, blue), or 255,0,255 when the answer has fewer than three
// pieces. 0xFF000000 + r * 65536 + g * 256 + b in 32-bit arithmetic that
// wraps, so 256,0,0 names fully transparent black (0x00000000).
uint32_t BackgroundColour(const String& answer);

// The colour sheet is cut with: asked for on the console when the rule is
// Ask, otherwise found by the rule.
uint32_t ChooseBackground(const BackgroundChoice& choice, const TPixmap& sheet);
