#pragma once
// Bytes of hand-made test files: little- and big-endian fields and PNG
// chunks. One set for every test that builds a file in memory.

#include <zlib.h>

#include <cstdint>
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

} // namespace test
