#pragma once
// Names come from file names, which are bytes; the atlas formats are text.

#include <string>
#include <string_view>

// The bytes with every byte that does not start a well-formed UTF-8
// sequence (stray continuation bytes, overlong forms, surrogates, values
// past U+10FFFF, cut-off sequences) replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// The UTF-8 bytes of one code point (below U+110000, not a surrogate).
std::string CodePointUtf8(char32_t c);

// Calls each(code point) for every code point of valid UTF-8 text.
template <typename Each>
void ForEachCodePoint(std::string_view text, Each each)
{
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < n; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    each(cp, text.substr(i, n));
    i += n;
  }
}
