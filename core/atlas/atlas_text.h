#pragma once
// An atlas file's text as its writer makes it: appended piece by piece and
// handed on in chunks of about CHUNK bytes, so that an atlas of any size is
// written without ever being held whole.

#include <functional>
#include <string>
#include <string_view>

class AtlasText {
public:
  static constexpr size_t CHUNK = 64 * 1024;

  // Each chunk goes to take, in order; nothing is handed on empty.
  explicit AtlasText(std::function<void(std::string_view)> take) : _take(std::move(take)) { _buffer.reserve(CHUNK); }
  AtlasText(const AtlasText&) = delete;
  AtlasText& operator=(const AtlasText&) = delete;

  AtlasText& operator+=(std::string_view text)
  {
    _buffer.append(text);
    if (_buffer.size() >= CHUNK)
      Flush();
    return *this;
  }
  AtlasText& operator+=(char c) { return *this += std::string_view(&c, 1); }

  // Hands on what is left; the writer's caller calls it once the text is
  // complete.
  void Flush()
  {
    if (!_buffer.empty())
      _take(_buffer);
    _buffer.clear();
  }

private:
  std::function<void(std::string_view)> _take;
  std::string _buffer;
};
