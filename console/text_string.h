#pragma once
// The text type of the tool: a sequence of 16-bit character codes (UTF-16
// code units, never validated; a lone surrogate is an ordinary character).

#include <string>
#include <string_view>

using String = std::u16string;

// One character per byte, the byte's value 0 to 255; no code-page conversion.
// Command-line arguments become texts this way.
inline String StringFromBytes(std::string_view bytes)
{
  String text;
  text.reserve(bytes.size());
  for (unsigned char b : bytes)
    text.push_back(b);
  return text;
}

// Each character's low 8 bits: the inverse of StringFromBytes, used where a
// text meets a byte interface (file names, standard error).
inline std::string StringToBytes(const String& text)
{
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t c : text)
    bytes.push_back(static_cast<char>(c & 0xFF));
  return bytes;
}
