#pragma once
// PNG's framing: the eight-byte signature, then chunks of a big-endian
// length, a four-letter type, the data and a CRC-32 of type and data. Both
// directions live here, with the limits the reading paths share.

#include <cstdint>
#include <vector>

#include "console/io_stream.h"

inline constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libpng's own default: the quick path takes no wider or taller file, and
// leaves it to libpng's row interface, whose limit the tool raises so that
// it reads back its own strips of any width.
inline constexpr uint32_t PNG_MAX_SIDE = 1000000;
// PNG's own limit on a chunk's length.
inline constexpr uint32_t PNG_MAX_CHUNK_LENGTH = 0x7FFFFFFF;

// IHDR's length: width and height, then bit depth, colour type,
// compression, filter method and interlacing, a byte each.
inline constexpr int32_t IHDR_BYTES = 13;

// The most bytes deflate data can inflate to, per byte of it: a length of
// 258 costs at least one bit for its code and one for its distance's, so
// no stream grows more than 1032-fold. Image data that cannot inflate to
// the rows its header claims is damaged, and is refused as such before the
// rows are allocated.
inline constexpr int64_t DEFLATE_MOST_GROWTH = 1032;

// Whether compressed bytes of image data could inflate to leastBytes.
inline bool MayInflateTo(int64_t compressed, int64_t leastBytes)
{
  return compressed >= 0 && compressed < INT64_MAX / DEFLATE_MOST_GROWTH &&
         compressed * DEFLATE_MOST_GROWTH >= leastBytes;
}

// libpng's default: the image data goes out in IDAT chunks of this many
// bytes, the last one shorter.
inline constexpr int32_t IDAT_CHUNK_BYTES = 8192;

class PngChunkWriter {
public:
  // Writes the signature. Failed writes raise StreamWriteException.
  explicit PngChunkWriter(IoStream& stream);

  void Chunk(const char (&type)[5], const uint8_t* data, int32_t size);

  // The zlib stream, cut into IDAT chunks as it comes.
  void AppendImageData(const uint8_t* data, int64_t size);
  // The last IDAT chunk, then IEND.
  void Finish();

private:
  IoStream& _stream;
  std::vector<uint8_t> _pending;
};

struct PngChunk {
  char type[5] = {};
  std::vector<uint8_t> data;

  bool Is(const char (&name)[5]) const;
  // A chunk a reader must understand: its type starts with a capital.
  bool IsCritical() const;
};

// Reads the next chunk into chunk. false when the stream holds less than
// the chunk claims, its type is not four letters, its CRC is off, or it is
// longer than its limit: imageDataLimit for IDAT, otherLimit for any other
// type. Nothing is read or allocated past the data the stream holds (its
// size must be known); a stream that fails raises StreamReadException.
bool ReadPngChunk(IoStream& stream, PngChunk& chunk, int64_t imageDataLimit, int64_t otherLimit);
