#pragma once
// What the decoder tests feed and watch: a stream over bytes in memory that
// can be made to fail, and the output a piece of work printed.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "console/io_stream.h"

namespace test {

// Bytes in memory. With failAt set, a Read that reaches that offset raises
// StreamException, as a failing disk would, so tests can check that no
// stream error escapes through a library. maxRead caps what one Read gives,
// as a pipe might. A stream that hides its size answers Pos and Size the way
// a pipe does, so a decoder cannot tell in advance that data is missing and
// has to read until it runs out.
enum class StreamSize { KNOWN, HIDDEN };

class MemoryStream : public IoStream {
public:
  explicit MemoryStream(std::string bytes, int64_t failAt = -1, int32_t maxRead = INT32_MAX,
                         StreamSize size = StreamSize::KNOWN)
      : _bytes(std::move(bytes)), _failAt(failAt), _maxRead(maxRead), _known(size == StreamSize::KNOWN)
  {
  }

  static std::shared_ptr<IoStream> Create(std::string bytes, int64_t failAt = -1, int32_t maxRead = INT32_MAX)
  {
    return std::make_shared<MemoryStream>(std::move(bytes), failAt, maxRead);
  }

  int64_t Pos() override { return _known ? _pos : -1; }
  int64_t Size() override { return _known ? static_cast<int64_t>(_bytes.size()) : 0; }
  int64_t Seek(int64_t p) override { return _pos = std::clamp<int64_t>(p, 0, static_cast<int64_t>(_bytes.size())); }

  int32_t Read(void* buffer, int32_t count) override
  {
    const int64_t left = static_cast<int64_t>(_bytes.size()) - _pos;
    const int64_t available = std::min<int64_t>(std::min(count, _maxRead), left);
    if (_failAt >= 0 && _pos + available > _failAt)
      throw StreamException("the medium failed");
    std::memcpy(buffer, _bytes.data() + _pos, static_cast<size_t>(available));
    _pos += available;
    return static_cast<int32_t>(available);
  }

private:
  std::string _bytes;
  int64_t _failAt;
  int32_t _maxRead;
  bool _known;
  int64_t _pos = 0;
};

// Everything run wrote to standard output and standard error. Check results
// after the call: a failed expectation inside would print into the capture.
inline std::string CapturedOutput(const std::function<void()>& run)
{
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run();
  const std::string out = testing::internal::GetCapturedStdout();
  return out + testing::internal::GetCapturedStderr();
}

} // namespace test
