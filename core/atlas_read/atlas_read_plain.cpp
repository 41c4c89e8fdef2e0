// The plain-text atlas some asset packs ship beside their sheet: one frame
// a line, "name = x y w h", the frame's place and size in the image, and
// nothing else (no image name, no turns, no trimming). Blank lines are
// skipped; spaces around the name and between the numbers do not matter.
//
// It is told from libGDX text, whose first line names an image, by its
// first line having this shape; then every line must have it.

#include <charconv>
#include <optional>

#include "core/atlas_read/atlas_read.h"

namespace {

constexpr std::string_view BLANKS = " \t\r";

std::string_view Trim(std::string_view s)
{
  const size_t first = s.find_first_not_of(BLANKS);
  if (first == std::string_view::npos)
    return {};
  return s.substr(first, s.find_last_not_of(BLANKS) - first + 1);
}

struct PlainLine {
  std::string_view name;
  std::string_view numbers[4];
};

// The name and the four runs of digits of a line of the shape, else nothing.
std::optional<PlainLine> Split(std::string_view line)
{
  const size_t equals = line.rfind('=');
  if (equals == std::string_view::npos)
    return std::nullopt;
  PlainLine split{Trim(line.substr(0, equals)), {}};
  std::string_view rest = line.substr(equals + 1);
  for (std::string_view& number : split.numbers) {
    rest.remove_prefix(std::min(rest.find_first_not_of(BLANKS), rest.size()));
    const size_t end = std::min(rest.find_first_not_of("0123456789"), rest.size());
    if (end == 0)
      return std::nullopt;
    number = rest.substr(0, end);
    rest.remove_prefix(end);
  }
  if (split.name.empty() || !Trim(rest).empty())
    return std::nullopt;
  return split;
}

// Calls each(line) for every non-blank line, trimmed, and its number from 1,
// while each gives true; false when one did not.
template <typename Each>
bool EachLine(std::string_view text, Each each)
{
  int64_t number = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    ++number;
    if (!line.empty() && !each(line, number))
      return false;
  }
  return true;
}

} // namespace

bool IsPlainTextAtlas(std::string_view text)
{
  bool shaped = false;
  EachLine(text, [&](std::string_view line, int64_t) {
    shaped = Split(line).has_value();
    return false;
  });
  return shaped;
}

std::vector<GivenAtlasPage> ReadPlainTextAtlas(std::string_view text)
{
  GivenAtlasPage page;
  EachLine(text, [&](std::string_view line, int64_t number) {
    const std::optional<PlainLine> shaped = Split(line);
    if (!shaped)
      throw AtlasError("line " + std::to_string(number) + ": not \"name = x y w h\" as the lines before it");
    const PlainLine& split = *shaped;
    int32_t values[4] = {};
    for (int i = 0; i < 4; ++i) {
      const std::string_view digits = split.numbers[i];
      int64_t n = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      if (error != std::errc() || end != digits.data() + digits.size() || n > MAX_ATLAS_SIDE)
        throw AtlasError("line " + std::to_string(number) + ": \"" + std::string(digits.substr(0, 32)) +
                         "\" is not a whole number from 0 to " + std::to_string(MAX_ATLAS_SIDE));
      values[i] = static_cast<int32_t>(n);
    }
    NamedRect r;
    r.name = std::string(split.name);
    CheckAtlasName(r.name);
    r.region = {values[0], values[1], values[2], values[3]};
    r.source = {0, 0, values[2], values[3]};
    page.rects.push_back(std::move(r));
    return true;
  });
  return {std::move(page)};
}
