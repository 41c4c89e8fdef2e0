/*
 * Builds exact-length transfers and small integers on Read and Write, which may move fewer bytes
 * than asked. The loops repeat until the count is reached and throw when a call moves nothing.
 */
#include "console/io_stream.h"

#include <algorithm>

int32_t IoStreams::Read(void*, int32_t)
{
  throw StreamException("Stream is not readable");
}

int32_t IoStreams::Write(const void*, int32_t)
{
  throw StreamException("Stream is not writeable");
}

void IoStream::ReadBytes(void* buffer, int32_t count)
{
  auto* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    int32_t got = Read(out, count);
    if (got <= 0)
      throw StreamReadException();
    out += got;
    count -= got;
  }
}

void IoStream::WriteBytes(const void* buffer, int32_t count)
{
  auto* in = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    int32_t put = Write(in, count);
    if (put <= 0)
      throw StreamWriteException();
    in += put;
    count -= put;
  }
}

void IoStream::WriteAll(const void* buffer, size_t count)
{
  // WriteBytes takes an int32_t count, so larger sizes go in pieces that fit: 2.5 GiB becomes 1, 1
  // and 0.5 GiB.
  constexpr size_t PIECE = size_t{1} << 30;
  const auto* in = static_cast<const uint8_t*>(buffer);
  for (size_t done = 0; done < count; done += PIECE)
    WriteBytes(in + done, static_cast<int32_t>(std::min(PIECE, count - done)));
}

void IoStream::SkipBytes(int32_t count)
{
  uint8_t scratch[4096];
  while (count > 0) {
    // 10000 bytes are read as 4096, 4096 and 1808.
    int32_t chunk = count < static_cast<int32_t>(sizeof scratch) ? count : static_cast<int32_t>(sizeof scratch);
    ReadBytes(scratch, chunk);
    count -= chunk;
  }
}

uint8_t IoStream::ReadByte()
{
  uint8_t b;
  ReadBytes(&b, 1);
  return b;
}

void IoStream::WriteByte(uint32_t value)
{
  uint8_t b = static_cast<uint8_t>(value);
  WriteBytes(&b, 1);
}

uint16_t IoStream::ReadShort()
{
  uint8_t b[2];
  ReadBytes(b, 2);
  // Low byte first: the bytes 34 12 in hex give 0x1234.
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int32_t IoStream::ReadInt()
{
  uint8_t b[4];
  ReadBytes(b, 4);
  // The top byte is widened before its shift, as 0x80 or more shifted by 24 does not fit an int.
  uint32_t v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return static_cast<int32_t>(v);
}
