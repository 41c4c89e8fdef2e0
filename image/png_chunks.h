#pragma once
// PNG's framing: the eight-byte signature, then chunks of a big-endian
// length, a four-letter type, the data and a CRC-32 of type and data.

#include <cstdint>
#include <vector>

#include "console/io_stream.h"

// libpng's default: the image data goes out in IDAT chunks of this many
// bytes, the last one shorter.
inline constexpr int32_t IDAT_CHUNK_BYTES = 8192;

class TPngChunkWriter {
public:
  // Writes the signature. Failed writes raise TStreamWriteException.
  explicit TPngChunkWriter(TStream& stream);

  void Chunk(const char (&type)[5], const uint8_t* data, int32_t size);

  // The zlib stream, cut into IDAT chunks as it comes.
  void AppendImageData(const uint8_t* data, int64_t size);
  // The last IDAT chunk, then IEND.
  void Finish();

private:
  TStream& _stream;
  std::vector<uint8_t> _pending;
};
