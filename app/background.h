#pragma once
// The background colour of a sheet: the dialogue's answer, a colour given
// on the command line, or one found on the sheet itself.

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/text_string.h"
#include "image/pixmap.h"

// The colour an empty answer names: magenta.
inline constexpr uint32_t DEFAULT_BACKGROUND = 0xFFFF00FF;

// The background colour an answer names: three comma-separated numbers
// (red, green, blue), or 255,0,255 when the answer has fewer than three
// pieces. 0xFF000000 + r * 65536 + g * 256 + b in 32-bit arithmetic that
// wraps, so 256,0,0 names fully transparent black (0x00000000).
uint32_t BackgroundColour(const String& answer);

// How each sheet's background is chosen.
struct BackgroundChoice {
  enum class Rule {
    Ask,     // the dialogue asks for every sheet
    Colour,  // the same colour for every sheet
    Border,  // the most common colour on the sheet's outermost ring of pixels
    TopLeft, // the sheet's top-left pixel
  };
  Rule rule = Rule::Ask;
  uint32_t colour = DEFAULT_BACKGROUND;
};

// A --background value: "auto", "topleft", "transparent", "#RRGGBB",
// "#RRGGBBAA" or R,G,B as the dialogue takes it (three whole numbers, the
// same wrap-around); nothing for anything else.
std::optional<BackgroundChoice> ParseBackgroundChoice(std::string_view text);

// The colour a rule other than Ask gives for sheet.
uint32_t FindBackground(const BackgroundChoice& choice, const TPixmap& sheet);

// The colour that occurs most often on the outermost ring of pixels (all
// four edges, each pixel once, alpha included); ties go to the top-left
// pixel's colour, then to the colour met first going round.
uint32_t BorderColour(const TPixmap& sheet);
