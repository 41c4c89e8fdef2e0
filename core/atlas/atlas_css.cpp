#include <cstdio>

#include "core/atlas/atlas.h"
#include "core/atlas/utf8_text.h"

namespace {

std::string HexEscape(char32_t c)
{
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\%X ", static_cast<unsigned>(c));
  return escape;
}

// A class name as a CSS identifier: letters, digits, '_', '-' and
// everything past ASCII stay; other characters, a leading digit and a
// digit after a leading '-' are hex escapes ("\20 "); NUL becomes U+FFFD.
std::string CssIdentifier(std::string_view bytes)
{
  std::string out;
  size_t index = 0;
  bool leadingDash = false;
  ForEachCodePoint(ValidUtf8(bytes), [&](char32_t c, std::string_view raw) {
    const bool digit = c >= '0' && c <= '9';
    const bool plain = c >= 0x80 || digit || c == '_' || c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == 0)
      out += "\xEF\xBF\xBD";
    else if (!plain || (digit && (index == 0 || (index == 1 && leadingDash))) || (c == '-' && index == 1 && leadingDash))
      out += HexEscape(c);
    else
      out += raw;
    leadingDash = index == 0 && c == '-';
    ++index;
  });
  return out;
}

// A CSS string: the quote, the backslash and control characters escaped.
std::string CssString(const std::string& bytes)
{
  std::string out = "\"";
  ForEachCodePoint(ValidUtf8(bytes), [&](char32_t c, std::string_view raw) {
    if (c == '"' || c == '\\' || c < 0x20 || c == 0x7F)
      out += HexEscape(c);
    else
      out += raw;
  });
  return out + "\"";
}

std::string Offset(int32_t v)
{
  return v == 0 ? "0" : "-" + std::to_string(v) + "px";
}

} // namespace

void AtlasCss(const Atlas& atlas, AtlasText& out)
{
  for (const AtlasFrameView f : atlas.frames)
    out += "." + CssIdentifier(f.name) + " { background: url(" + CssString(atlas.pages.at(0).image) + ") no-repeat " +
           Offset(f.frame.x) + " " + Offset(f.frame.y) + "; width: " + std::to_string(f.frame.w) +
           "px; height: " + std::to_string(f.frame.h) + "px; }\n";
}
