/*
 * Buffers both directions between the caller and two descriptors. Read hands out what is left in
 * the input buffer and turns to the descriptor only once that is used up. Write just collects
 * bytes, which leave when Flush is called.
 */
#include "console/standard_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr size_t INPUT_CHUNK = 4096;
}

int32_t CStandardIO::Read(void* buffer, int32_t count)
{
  if (count <= 0)
    return 0;
  if (_inStart >= _inBuffer.size()) {
    // Refill from the descriptor; 0 at the end of input or on an error.
    _inBuffer.resize(INPUT_CHUNK);
    _inStart = 0;
    ssize_t got;
    do {
      got = ::read(_in, _inBuffer.data(), _inBuffer.size());
    } while (got < 0 && errno == EINTR);
    // Emptying the buffer makes the next Read ask the descriptor again instead of handing out the
    // zeros from the resize.
    if (got <= 0) {
      _inBuffer.clear();
      return 0;
    }
    _inBuffer.resize(static_cast<size_t>(got));
  }
  size_t available = _inBuffer.size() - _inStart;
  // May be less than asked for: with 10 bytes left, a request for 100 gives 10 without another
  // read.
  size_t take = static_cast<size_t>(count) < available ? static_cast<size_t>(count) : available;
  std::memcpy(buffer, _inBuffer.data() + _inStart, take);
  _inStart += take;
  return static_cast<int32_t>(take);
}

int32_t CStandardIO::Write(const void* buffer, int32_t count)
{
  if (count <= 0)
    return 0;
  auto* bytes = static_cast<const uint8_t*>(buffer);
  _outBuffer.insert(_outBuffer.end(), bytes, bytes + count);
  return count;
}

void CStandardIO::Flush()
{
  size_t done = 0;
  while (done < _outBuffer.size()) {
    ssize_t put = ::write(_out, _outBuffer.data() + done, _outBuffer.size() - done);
    if (put < 0) {
      if (errno == EINTR)
        continue;
      // The bytes cannot leave; drop them so a later flush does not retry.
      _outBuffer.clear();
      throw StreamWriteException();
    }
    if (put == 0) {
      _outBuffer.clear();
      throw StreamWriteException();
    }
    done += static_cast<size_t>(put);
  }
  _outBuffer.clear();
}
