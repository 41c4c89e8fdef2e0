#pragma once
// Big-endian (most significant byte first) fields, as PNG and zlib store
// their lengths, sizes, sums and headers.

#include <cstdint>

inline uint32_t LoadBigEndian32(const uint8_t* bytes)
{
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

inline void StoreBigEndian16(uint8_t* out, uint16_t value)
{
  out[0] = static_cast<uint8_t>(value >> 8);
  out[1] = static_cast<uint8_t>(value);
}

inline void StoreBigEndian32(uint8_t* out, uint32_t value)
{
  StoreBigEndian16(out, static_cast<uint16_t>(value >> 16));
  StoreBigEndian16(out + 2, static_cast<uint16_t>(value));
}
