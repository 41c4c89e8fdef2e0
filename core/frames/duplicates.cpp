#include "core/frames/duplicates.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <span>

namespace {

// A 64-bit hash of a sprite's size, format and pixel rows, eight bytes at a
// step (a multiply and an xor-shift each). It only gathers sprites that are
// likely alike: pixels crafted to share a hash cost a sort of their run,
// never a comparison with every earlier sprite of that hash.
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
    uint64_t tail = 0;
    std::memcpy(&tail, row + i, bytes - i);
    h = ((h ^ tail ^ (bytes - i)) * MIX);
    h ^= h >> 29;
  }
  return h;
}

// Orders pixmaps by size, format, then their rows byte by byte: negative,
// zero or positive as a comes before, with or after b.
int ComparePixels(const Pixmap& a, const Pixmap& b)
{
  if (a.width != b.width)
    return a.width < b.width ? -1 : 1;
  if (a.height != b.height)
    return a.height < b.height ? -1 : 1;
  if (a.format != b.format)
    return a.format < b.format ? -1 : 1;
  const size_t bytes = static_cast<size_t>(a.RowBytes());
  for (int32_t y = 0; y < a.height; ++y)
    if (const int order = std::memcmp(a.PixelPtr(0, y), b.PixelPtr(0, y), bytes))
      return order;
  return 0;
}

// Marks the firsts of run, sprites sharing a hash in cut order. Almost
// always they are one picture, which takes a comparison each; otherwise the
// run is sorted by its pixels, in O(r log r) comparisons.
void MarkRun(const std::vector<Sprite>& sprites, std::span<size_t> run, std::vector<size_t>& original)
{
  auto compare = [&](size_t a, size_t b) { return ComparePixels(*sprites[a].pixels, *sprites[b].pixels); };
  const bool onePicture =
      std::all_of(run.begin() + 1, run.end(), [&](size_t i) { return compare(run[0], i) == 0; });
  if (onePicture) {
    for (size_t i : run)
      original[i] = run[0];
    return;
  }
  // Stable: equal pictures stay in cut order, so each group starts with
  // its first.
  std::stable_sort(run.begin(), run.end(), [&](size_t a, size_t b) { return compare(a, b) < 0; });
  for (size_t k = 0; k < run.size(); ++k)
    original[run[k]] = k > 0 && compare(run[k - 1], run[k]) == 0 ? original[run[k - 1]] : run[k];
}

} // namespace

std::vector<size_t> FindDuplicates(const std::vector<Sprite>& sprites)
{
  std::vector<uint64_t> hashes(sprites.size());
  for (size_t i = 0; i < sprites.size(); ++i)
    hashes[i] = PixelHash(*sprites[i].pixels);
  // Sprites by hash, each run of one hash in cut order.
  std::vector<size_t> order(sprites.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return hashes[a] != hashes[b] ? hashes[a] < hashes[b] : a < b; });
  std::vector<size_t> original(sprites.size());
  for (size_t start = 0, end = 0; start < order.size(); start = end) {
    while (end < order.size() && hashes[order[end]] == hashes[order[start]])
      ++end;
    MarkRun(sprites, std::span(order).subspan(start, end - start), original);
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
