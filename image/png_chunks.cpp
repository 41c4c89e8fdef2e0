#include "image/png_chunks.h"

#include <zlib.h>

#include <algorithm>

#include "image/big_endian.h"

TPngChunkWriter::TPngChunkWriter(TStream& stream) : _stream(stream)
{
  static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  _stream.WriteBytes(SIGNATURE, 8);
  _pending.reserve(IDAT_CHUNK_BYTES);
}

void TPngChunkWriter::Chunk(const char (&type)[5], const uint8_t* data, int32_t size)
{
  uint8_t head[8];
  StoreBigEndian32(head, static_cast<uint32_t>(size));
  std::copy(type, type + 4, head + 4);
  uLong crc = crc32(0, head + 4, 4);
  // No crc32 call without data: given no buffer, zlib starts the sum over.
  if (size > 0)
    crc = crc32(crc, data, static_cast<uInt>(size));
  uint8_t tail[4];
  StoreBigEndian32(tail, static_cast<uint32_t>(crc));
  _stream.WriteBytes(head, 8);
  if (size > 0)
    _stream.WriteBytes(data, size);
  _stream.WriteBytes(tail, 4);
}

void TPngChunkWriter::AppendImageData(const uint8_t* data, int64_t size)
{
  while (size > 0) {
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

void TPngChunkWriter::Finish()
{
  if (!_pending.empty())
    Chunk("IDAT", _pending.data(), static_cast<int32_t>(_pending.size()));
  _pending.clear();
  Chunk("IEND", nullptr, 0);
}
