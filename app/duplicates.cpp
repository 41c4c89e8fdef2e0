/*
 * Maps sprites with equal pixels to the first sprite that holds them. FindDuplicates groups
 * sprites by PixelHash and confirms a match with SamePixels, so different sprites whose hashes
 * collide stay apart. Its result gives a copy the index of that first sprite and any other sprite
 * its own index, the form CountShared counts and LayOutShared reads.
 */
#include "app/duplicates.h"

#include <cstring>
#include <unordered_map>

namespace {

// A 64-bit hash of a sprite's size, format and pixel rows, eight bytes at a
// step (a multiply and a rotation each).
uint64_t PixelHash(const Pixmap& p)
{
  constexpr uint64_t MIX = 0x9E3779B97F4A7C15ull;
  uint64_t h = (uint64_t(uint32_t(p.width)) << 32 | uint32_t(p.height)) * MIX ^ uint64_t(p.format);
  const size_t bytes = static_cast<size_t>(p.RowBytes());
  for (int32_t y = 0; y < p.height; ++y) {
    const uint8_t* row = p.PixelPtr(0, y);
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
      uint64_t word;
      std::memcpy(&word, row + i, 8);
      h = ((h ^ word) * MIX);
      h ^= h >> 29;
    }
    // The 0 to 7 bytes left over go in zero-filled, together with their count; a row of 16 bytes
    // still takes this step, with a tail of 0.
    uint64_t tail = 0;
    std::memcpy(&tail, row + i, bytes - i);
    h = ((h ^ tail ^ (bytes - i)) * MIX);
    h ^= h >> 29;
  }
  return h;
}

bool SamePixels(const Pixmap& a, const Pixmap& b)
{
  if (a.width != b.width || a.height != b.height || a.format != b.format)
    return false;
  const size_t bytes = static_cast<size_t>(a.RowBytes());
  for (int32_t y = 0; y < a.height; ++y)
    if (std::memcmp(a.PixelPtr(0, y), b.PixelPtr(0, y), bytes) != 0)
      return false;
  return true;
}

} // namespace

std::vector<size_t> FindDuplicates(const std::vector<Sprite>& sprites)
{
  std::vector<size_t> original(sprites.size());
  // Each hash with the first sprites of distinct pixels that gave it.
  std::unordered_map<uint64_t, std::vector<size_t>> seen;
  seen.reserve(sprites.size());
  for (size_t i = 0; i < sprites.size(); ++i) {
    original[i] = i;
    const Pixmap& pixels = *sprites[i].pixels;
    std::vector<size_t>& firsts = seen[PixelHash(pixels)];
    for (size_t first : firsts)
      if (SamePixels(*sprites[first].pixels, pixels)) {
        original[i] = first;
        break;
      }
    // A match is an index below i, so original[i] == i means none was found. Pixels A, B, A, A
    // give 0, 1, 0, 0, for which CountShared returns 2.
    if (original[i] == i)
      firsts.push_back(i);
  }
  return original;
}

size_t CountShared(const std::vector<size_t>& original)
{
  size_t shared = 0;
  for (size_t i = 0; i < original.size(); ++i)
    shared += original[i] != i;
  return shared;
}
