/*
 * Bounded seeks and reads over bytes held in memory.
 */
#include "web/src/byte_stream.h"

#include <algorithm>
#include <cstring>

int64_t ByteStream::Seek(int64_t p)
{
  return _pos = std::clamp<int64_t>(p, 0, Size());
}

int32_t ByteStream::Read(void* buffer, int32_t count)
{
  // At position 8 of 10, a count of 5 gets 2; a negative count gets 0.
  const int64_t got = std::min<int64_t>(std::max(count, 0), Size() - _pos);
  std::memcpy(buffer, _bytes.data() + _pos, static_cast<size_t>(got));
  _pos += got;
  return static_cast<int32_t>(got);
}
