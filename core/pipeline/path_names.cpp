/*
 * Cuts paths at byte positions and turns their bytes into printable text. ShownName and
 * EscapedName walk a path with the same loop: DecodeAt yields a code point and sets how far to
 * step, IsControl decides whether it needs escaping, and Escape spells it. They part on a
 * malformed byte, which ShownName replaces and EscapedName copies through.
 */
#include "core/pipeline/path_names.h"

#include <cstdint>

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The code point of the well-formed UTF-8 sequence at bytes[i], its length
// in length; length 1 and U+FFFD for a byte that starts none (stray
// continuation bytes, overlong forms, surrogates, values past U+10FFFF).
char32_t DecodeAt(std::string_view bytes, size_t i, size_t& length)
{
  const auto lead = static_cast<uint8_t>(bytes[i]);
  length = 1;
  if (lead < 0x80)
    return lead;
  size_t count;
  char32_t value, min;
  // C0 and C1 could only begin overlong forms, and F5 upwards only values past U+10FFFF, so they
  // reach the last branch.
  if (lead >= 0xC2 && lead <= 0xDF)
    count = 1, value = lead & 0x1F, min = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF)
    count = 2, value = lead & 0x0F, min = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4)
    count = 3, value = lead & 0x07, min = 0x10000;
  else
    return REPLACEMENT;
  // Needs i < bytes.size(), or the subtraction wraps. A three-byte lead with two bytes left is cut
  // short: 2 <= 2.
  if (bytes.size() - i <= count)
    return REPLACEMENT;
  for (size_t k = 1; k <= count; ++k) {
    const auto b = static_cast<uint8_t>(bytes[i + k]);
    if ((b & 0xC0) != 0x80)
      return REPLACEMENT;
    value = value << 6 | (b & 0x3F);
  }
  // E0 80 AF decodes to 0x2F, below its min of 0x800, so it is refused as overlong.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return REPLACEMENT;
  // Set only on success: after a failure the caller steps one byte and tries again there.
  length = count + 1;
  return value;
}

bool IsControl(char32_t c)
{
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The escape of a control character, in ASCII.
std::string Escape(char32_t c)
{
  static const char HEX[] = "0123456789abcdef";
  switch (c) {
  case '\n':
    return "\\n";
  case '\r':
    return "\\r";
  case '\t':
    return "\\t";
  default:
    if (c >= 0x80)
      return std::string("\\u00") + HEX[c >> 4] + HEX[c & 15];
    return std::string("\\x") + HEX[c >> 4] + HEX[c & 15];
  }
}

} // namespace

std::string NormalPath(std::string_view path)
{
  return std::string(path);
}

std::string FileNamePart(std::string_view path)
{
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string WithoutExtension(std::string_view path)
{
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // In "a.b/c" the dot (1) lies before start (4), so the directory's dot cuts nothing.
  if (dot != std::string_view::npos && dot > start)
    return std::string(path.substr(0, dot));
  return std::string(path);
}

std::string BaseNamePart(std::string_view path)
{
  return FileNamePart(WithoutExtension(path));
}

String ShownName(std::string_view path)
{
  String text;
  text.reserve(path.size());
  for (size_t i = 0, length = 1; i < path.size(); i += length) {
    const char32_t c = DecodeAt(path, i, length);
    if (IsControl(c)) {
      for (char e : Escape(c))
        text.push_back(static_cast<char16_t>(e));
    } else if (c >= 0x10000) {
      // A surrogate pair: U+1F600 less 0x10000 is 0xF600, giving D83D and DE00.
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(c));
    }
  }
  return text;
}

std::string EscapedName(std::string_view path)
{
  std::string shown;
  shown.reserve(path.size());
  for (size_t i = 0, length = 1; i < path.size(); i += length) {
    const char32_t c = DecodeAt(path, i, length);
    if (IsControl(c))
      shown += Escape(c);
    else
      shown.append(path.substr(i, length));
  }
  return shown;
}

std::string Quoted(std::string_view path)
{
  return "\"" + EscapedName(path) + "\"";
}
