#pragma once
// Godot's text resources, as the tests read them back.

#include <string>

namespace test {

// A quoted string's content with its backslash escapes undone.
inline std::string GodotUnescape(const std::string& text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    out += text[i] == '\\' ? text[++i] : text[i];
  return out;
}

} // namespace test
