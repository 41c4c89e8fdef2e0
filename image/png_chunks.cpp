/*
 * Writes and reads PNG chunks over a stream, with one CRC routine for both directions. The
 * writer's constructor puts out the signature, AppendImageData gathers bytes in _pending and sends
 * full IDAT chunks, and Finish sends the rest and IEND. Chunk does not flush _pending, so a direct
 * call between appends lands ahead of the bytes still waiting. ReadPngChunk expects the stream to
 * be past the signature.
 */
#include "image/png_chunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "image/big_endian.h"

namespace {

// The CRC-32 of a chunk's type (its four bytes) and data.
uint32_t ChunkCrc(const uint8_t* type, const uint8_t* data, size_t size)
{
  const uLong crc = crc32(0, type, 4);
  // No crc32 call without data: given no buffer, zlib starts the sum over,
  // and an empty vector may have none.
  return static_cast<uint32_t>(size > 0 ? crc32_z(crc, data, size) : crc);
}

bool IsLetter(uint8_t c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

PngChunkWriter::PngChunkWriter(IoStream& stream) : _stream(stream)
{
  _stream.WriteBytes(PNG_SIGNATURE, sizeof PNG_SIGNATURE);
  _pending.reserve(IDAT_CHUNK_BYTES);
}

void PngChunkWriter::Chunk(const char (&type)[5], const uint8_t* data, int32_t size)
{
  uint8_t head[8];
  // The length counts the data alone, so an empty chunk still takes 12 bytes.
  StoreBigEndian32(head, static_cast<uint32_t>(size));
  std::copy(type, type + 4, head + 4);
  uint8_t tail[4];
  StoreBigEndian32(tail, ChunkCrc(head + 4, data, static_cast<size_t>(size)));
  _stream.WriteBytes(head, 8);
  if (size > 0)
    _stream.WriteBytes(data, size);
  _stream.WriteBytes(tail, 4);
}

void PngChunkWriter::AppendImageData(const uint8_t* data, int64_t size)
{
  while (size > 0) {
    // Room is at least 1, because a full _pending is emptied at once. From empty, 20000 bytes give
    // two chunks of 8192 and leave 3616 waiting.
    const int64_t room = IDAT_CHUNK_BYTES - static_cast<int64_t>(_pending.size());
    const int64_t step = std::min(size, room);
    _pending.insert(_pending.end(), data, data + step);
    data += step, size -= step;
    if (_pending.size() == IDAT_CHUNK_BYTES) {
      Chunk("IDAT", _pending.data(), IDAT_CHUNK_BYTES);
      _pending.clear();
    }
  }
}

void PngChunkWriter::Finish()
{
  // Data that ended exactly on a chunk boundary adds no empty IDAT.
  if (!_pending.empty())
    Chunk("IDAT", _pending.data(), static_cast<int32_t>(_pending.size()));
  _pending.clear();
  Chunk("IEND", nullptr, 0);
}

bool PngChunk::Is(const char (&name)[5]) const
{
  return std::memcmp(type, name, 4) == 0;
}

bool PngChunk::IsCritical() const
{
  return type[0] >= 'A' && type[0] <= 'Z';
}

bool ReadPngChunk(IoStream& stream, PngChunk& chunk, int64_t imageDataLimit, int64_t otherLimit)
{
  // Length and type, then the CRC.
  constexpr int64_t FRAME_BYTES = 12;
  const int64_t left = stream.Size() - stream.Pos();
  if (left < FRAME_BYTES)
    return false;
  uint8_t head[8];
  stream.ReadBytes(head, 8);
  // The type is stored before the later checks, so after false the chunk may pair a new type with
  // old data.
  for (int i = 0; i < 4; ++i) {
    if (!IsLetter(head[4 + i]))
      return false;
    chunk.type[i] = static_cast<char>(head[4 + i]);
  }
  const uint32_t length = LoadBigEndian32(head);
  const int64_t limit = chunk.Is("IDAT") ? imageDataLimit : otherLimit;
  // Must come before the resize, so a false length cannot cause a huge allocation. The sum is
  // taken in 64 bits; a length of 100 needs 112 bytes left.
  if (length > PNG_MAX_CHUNK_LENGTH || length > limit || int64_t{length} + FRAME_BYTES > left)
    return false;
  chunk.data.resize(length);
  if (length)
    stream.ReadBytes(chunk.data.data(), static_cast<int32_t>(length));
  uint8_t crc[4];
  stream.ReadBytes(crc, 4);
  return LoadBigEndian32(crc) == ChunkCrc(head + 4, chunk.data.data(), chunk.data.size());
}
