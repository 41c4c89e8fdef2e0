#pragma once
// The background stage's side on the console: the colour question, its
// answer, and the colour a sheet is cut with.

#include <cstdint>
#include <string>

#include "core/background/background.h"
#include "console/text_string.h"

// The background colour an answer names: three comma-separated numbers
// (red, green, blue), or 255,0,255 when the answer has fewer than three
// pieces. 0xFF000000 + r * 65536 + g * 256 + b in 32-bit arithmetic that
// wraps, so 256,0,0 names fully transparent black (0x00000000).
uint32_t BackgroundColour(const String& answer);

// Whether an answer says what it means: empty (the default), or exactly
// three comma-separated pieces that are each a whole number as the colour
// takes it (IsWholeNumber: blanks around it allowed). Any other answer still
// names a colour, most often the default, but hardly the one meant.
bool AnswerUnderstood(std::u16string_view answer);

// The colour the sheet named sheetName is cut with: asked for on the console
// when the rule is Ask, otherwise found by the rule. A line on standard
// error names the colour when the answer was not understood, and, unless
// quiet, when auto or topleft found it.
uint32_t ChooseBackground(const BackgroundChoice& choice, const Pixmap& sheet, const std::string& sheetName,
                          bool quiet);
