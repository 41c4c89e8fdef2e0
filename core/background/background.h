#pragma once
// The background colour of a sheet: a colour given on the command line, or
// one found on the sheet itself (the dialogue's answer is in
// background_dialogue.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/cut/cut.h"
#include "image/pixmap.h"

// The colour an empty answer names: magenta.
inline constexpr uint32_t DEFAULT_BACKGROUND = 0xFFFF00FF;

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

// The colour as --background takes it: "#RRGGBB" when opaque, else
// "#RRGGBBAA".
std::string ColourName(uint32_t colour);

// The colour a rule other than Ask gives for sheet.
uint32_t FindBackground(const BackgroundChoice& choice, const Pixmap& sheet);

// The colour that occurs most often on the outermost ring of pixels (all
// four edges, each pixel once, alpha included); ties go to the top-left
// pixel's colour, then to the colour met first going round.
uint32_t BorderColour(const Pixmap& sheet);

// The content rule a sheet is cut with: a background found on the border
// that is fully transparent stands for every fully transparent pixel, since
// exported sheets mix transparent pixels of different colours.
CutOptions ContentRuleFor(const BackgroundChoice& choice, uint32_t colour, CutOptions cut);
