/*
 * Turns a background setting into a colour and a content rule for the cut. Text is parsed once
 * into a choice; FindBackground then resolves that choice against a sheet, and ContentRuleFor
 * needs both the choice and the resolved colour. Colours are held as ARGB words with alpha in the
 * top byte, while their text form puts alpha last.
 */
#include "core/background/background.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>


namespace {

// "-12", "300": an optional minus and 1 to 10 digits whose value fits 32
// signed bits; nothing else, not even white space.
std::optional<int32_t> ColourNumber(std::string_view text)
{
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || text[0] == '+' || error != std::errc() || stop != end || value < INT32_MIN ||
      value > INT32_MAX)
    return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<uint32_t> CommaColour(std::string_view text)
{
  int32_t parts[3];
  for (int i = 0; i < 3; ++i) {
    // The third part takes all the text left, so a fourth number fails in ColourNumber on its
    // comma.
    const size_t comma = i < 2 ? text.find(',') : text.size();
    if (comma == std::string_view::npos)
      return std::nullopt;
    const auto n = ColourNumber(text.substr(0, comma));
    if (!n)
      return std::nullopt;
    parts[i] = *n;
    // After the third part comma equals the size, and removing one more than that would be
    // undefined.
    text.remove_prefix(std::min(text.size(), comma + 1));
  }
  // Unsigned arithmetic makes channels outside 0 to 255 carry into their neighbours: "0,0,256"
  // gives 0xFF000100, the same as "0,1,0", and "0,0,-1" gives 0xFEFFFFFF, changing even the alpha.
  const auto r = static_cast<uint32_t>(parts[0]), g = static_cast<uint32_t>(parts[1]),
             b = static_cast<uint32_t>(parts[2]);
  return 0xFF000000u + r * 65536u + g * 256u + b;
}

// "#RRGGBB" (opaque) or "#RRGGBBAA".
std::optional<uint32_t> HexColour(std::string_view text)
{
  if (text.size() != 7 && text.size() != 9)
    return std::nullopt;
  uint32_t value = 0;
  for (char c : text.substr(1)) {
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit < 0)
      return std::nullopt;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  if (text.size() == 7)
    return 0xFF000000u | value;
  // "#11223344" is read as 0x11223344 and becomes 0x44112233.
  return (value >> 8) | (value << 24); // RRGGBBAA to ARGB
}

} // namespace

std::optional<BackgroundChoice> ParseBackgroundChoice(std::string_view text)
{
  using Rule = BackgroundChoice::Rule;
  if (text == "auto")
    return BackgroundChoice{Rule::Border};
  if (text == "topleft")
    return BackgroundChoice{Rule::TopLeft};
  if (text == "transparent")
    return BackgroundChoice{Rule::Colour, 0x00000000};
  const auto colour = !text.empty() && text[0] == '#' ? HexColour(text) : CommaColour(text);
  if (!colour)
    return std::nullopt;
  return BackgroundChoice{Rule::Colour, *colour};
}

std::string ColourName(uint32_t colour)
{
  // 0xFFFF00FF rotates to 0xFF00FFFF; being opaque, it drops the low alpha byte and prints as
  // "#FF00FF".
  const uint32_t rgba = colour << 8 | colour >> 24;
  const bool opaque = colour >> 24 == 0xFF;
  char text[10];
  std::snprintf(text, sizeof text, "#%0*X", opaque ? 6 : 8, opaque ? rgba >> 8 : rgba);
  return text;
}

uint32_t FindBackground(const BackgroundChoice& choice, const Pixmap& sheet)
{
  // A sheet without pixels has nothing to sample, and BorderColour needs at least one pixel for
  // order.front().
  const bool empty = sheet.width <= 0 || sheet.height <= 0;
  switch (choice.rule) {
  case BackgroundChoice::Rule::Border:
    return empty ? DEFAULT_BACKGROUND : BorderColour(sheet);
  case BackgroundChoice::Rule::TopLeft:
    return empty ? DEFAULT_BACKGROUND : sheet.ReadPixel(0, 0);
  default:
    return choice.colour;
  }
}

uint32_t BorderColour(const Pixmap& sheet)
{
  const int32_t w = sheet.width, h = sheet.height;
  std::unordered_map<uint32_t, int64_t> counts;
  // The map's own iteration order is unspecified, so ties need this list to be settled
  // predictably.
  std::vector<uint32_t> order; // colours in the order first met
  auto count = [&](int32_t x, int32_t y) {
    const uint32_t colour = sheet.ReadPixel(x, y);
    if (counts[colour]++ == 0)
      order.push_back(colour);
  };
  for (int32_t x = 0; x < w; ++x)
    count(x, 0);
  for (int32_t y = 1; y < h; ++y)
    count(w - 1, y);
  // In a sheet one pixel high the top row is also the bottom one and would be counted twice; the
  // width test below does the same for a single column. A 3 x 3 sheet counts 3 + 2 + 2 + 1 = 8
  // pixels.
  if (h > 1)
    for (int32_t x = w - 2; x >= 0; --x)
      count(x, h - 1);
  if (w > 1)
    for (int32_t y = h - 2; y >= 1; --y)
      count(0, y);
  // The top-left pixel is met first, so a tie keeps it.
  uint32_t best = order.front();
  for (uint32_t colour : order)
    if (counts[colour] > counts[best])
      best = colour;
  return best;
}

CutOptions ContentRuleFor(const BackgroundChoice& choice, uint32_t colour, CutOptions cut)
{
  // The maximum raises a threshold of -1 to 0 but keeps a higher one.
  if (choice.rule == BackgroundChoice::Rule::Border && colour >> 24 == 0)
    cut.alphaThreshold = std::max(cut.alphaThreshold, 0);
  return cut;
}
