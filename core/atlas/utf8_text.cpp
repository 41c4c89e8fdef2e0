/*
 * Makes bytes well-formed UTF-8 and encodes single code points. ValidUtf8 walks its input once
 * from the front; SequenceLength judges whether a whole sequence starts at each position, which
 * decides between copying it and replacing one byte. CodePointUtf8 works on its own, choosing the
 * length by the value's range.
 */
#include "core/atlas/utf8_text.h"

namespace {

// The length of the well-formed sequence at bytes[i], or 0.
size_t SequenceLength(std::string_view bytes, size_t i)
{
  const auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
  const unsigned char c = b(0);
  if (c < 0x80)
    return 1;
  size_t n = 0;
  unsigned char low = 0x80, high = 0xBF; // the second byte's range
  // C0 and C1 are left out: they could only start overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    low = c == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
    high = c == 0xED ? 0x9F : 0xBF; // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    low = c == 0xF0 ? 0x90 : 0x80;
    high = c == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
  }
  // The length is tested before b(1) is read, which could otherwise lie past the end.
  if (n == 0 || i + n > bytes.size() || b(1) < low || b(1) > high)
    return 0;
  for (size_t k = 2; k < n; ++k)
    if (b(k) < 0x80 || b(k) > 0xBF)
      return 0;
  return n;
}

} // namespace

std::string ValidUtf8(std::string_view bytes)
{
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = SequenceLength(bytes, i);
    if (n == 0) {
      text += "\xEF\xBF\xBD";
      // Only one byte is passed over, so E2 82 41 gives two U+FFFD and then "A".
      ++i;
    } else {
      text.append(bytes.substr(i, n));
      i += n;
    }
  }
  return text;
}

std::string CodePointUtf8(char32_t c)
{
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}
