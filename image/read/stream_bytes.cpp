/*
 * Grows one string chunk by chunk until a read gives nothing, trimming it after each short read.
 */
#include "image/read/stream_bytes.h"

std::optional<std::string> ReadRemainingBytes(IoStream& stream)
{
  constexpr int32_t CHUNK = 1 << 16;
  std::string bytes;
  for (;;) {
    const size_t used = bytes.size();
    // A stream of exactly the limit still passes; one byte more is refused.
    if (static_cast<int64_t>(used) > MAX_IN_MEMORY_FILE_BYTES)
      return std::nullopt;
    bytes.resize(used + CHUNK);
    const int32_t got = stream.Read(bytes.data() + used, CHUNK);
    bytes.resize(used + static_cast<size_t>(got > 0 ? got : 0));
    if (got <= 0)
      return bytes;
  }
}
