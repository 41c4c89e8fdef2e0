#pragma once
// 4 x 1 RGBA pictures that all give the duplicate finder's pixel hash one
// value. The hash takes a row eight bytes at a time, h = (h ^ word) * MIX
// and h ^= h >> 29: whatever state the first word leaves, a second word of
// that state ^ C turns into the same next state, so every picture ends
// alike. (The words are read in the machine's byte order: little-endian
// here.)

#include <array>
#include <cstdint>

namespace test {

// Pixel n of a picture as ARGB, from its four bytes in memory (R, G, B, A).
constexpr uint32_t ArgbOfRgbaBytes(uint64_t word, int pixel)
{
  const uint64_t bytes = word >> (32 * pixel);
  return static_cast<uint32_t>((bytes >> 24 & 0xFF) << 24 | (bytes & 0xFF) << 16 | (bytes >> 8 & 0xFF) << 8 |
                               (bytes >> 16 & 0xFF));
}

// Picture n of the family as ARGB values, left to right; distinct n give
// distinct pictures.
constexpr std::array<uint32_t, 4> CollidingCell(uint64_t n)
{
  constexpr uint64_t MIX = 0x9E3779B97F4A7C15ull;
  constexpr uint64_t FORMAT_RGBA8888 = 6;
  const uint64_t start = (uint64_t{4} << 32 | 1) * MIX ^ FORMAT_RGBA8888;
  const uint64_t first = n * 0xD6E8FEB86659FD93ull + 0x5851F42D4C957F2Dull; // odd: one word for each n
  uint64_t state = (start ^ first) * MIX;
  state ^= state >> 29;
  const uint64_t second = state ^ 0x0123456789ABCDEFull;
  return {ArgbOfRgbaBytes(first, 0), ArgbOfRgbaBytes(first, 1), ArgbOfRgbaBytes(second, 0),
          ArgbOfRgbaBytes(second, 1)};
}

} // namespace test
