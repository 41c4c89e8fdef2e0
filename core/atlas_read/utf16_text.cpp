/*
 * Transcodes UTF-16 of either byte order in one pass, joining each surrogate pair into one code
 * point before encoding it, and gives up at the first malformed unit.
 */
#include "core/atlas_read/utf16_text.h"

#include "core/atlas/utf8_text.h"

std::optional<std::string> Utf16ToUtf8(std::string_view bytes, ByteOrder order)
{
  if (bytes.size() % 2 != 0)
    return std::nullopt;
  const auto unit = [&](size_t i) {
    const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(order == ByteOrder::Little ? first | second << 8 : first << 8 | second);
  };
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xDC00 && c < 0xE000)
      return std::nullopt; // a low surrogate with no high one before it
    if (c >= 0xD800 && c < 0xDC00) {
      // A high surrogate in the last unit gets 0 as its partner, which the range test then
      // refuses.
      const char32_t low = i + 2 < bytes.size() ? unit(i + 2) : 0;
      if (low < 0xDC00 || low >= 0xE000)
        return std::nullopt;
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    text += CodePointUtf8(c);
  }
  return text;
}
