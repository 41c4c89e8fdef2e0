#pragma once
// Bytes of hand-made test files: little- and big-endian fields and PNG
// chunks. One set for every test that builds a file in memory.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>

namespace test {

inline std::string Le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

inline std::string Be32(uint32_t v)
{
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG chunk: length, type, data and the CRC of type and data.
inline std::string PngChunk(const std::string& type, const std::string& data)
{
  const std::string body = type + data;
  const auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return Be32(static_cast<uint32_t>(data.size())) + body + Be32(crc);
}

// A whole PNG of width x height, bit depth and colour type as given, its
// rows from row(y) (samples without the filter byte) deflated as a stream,
// so that a huge image of repeating rows takes a few kilobytes to make.
inline std::string StreamedPng(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                               const std::function<std::string(uint32_t)>& row)
{
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
  std::string compressed;
  char buffer[65536];
  for (uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    const std::string line = last ? std::string() : std::string(1, '\0') + row(y);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(line.data()));
    z.avail_in = static_cast<uInt>(line.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  const std::string header = Be32(width) + Be32(height) + std::string{static_cast<char>(bitDepth), static_cast<char>(colourType), 0, 0, 0};
  return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", compressed) +
         PngChunk("IEND", "");
}

} // namespace test
