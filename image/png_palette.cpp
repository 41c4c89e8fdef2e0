#include "image/png_palette.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// An open-addressed table of at most PNG_PALETTE_COLOURS + 1 colours: at
// most a quarter full, so a probe rarely passes two slots.
class ColourTable {
public:
  static constexpr uint32_t SLOTS = 1024;

  ColourTable() { std::fill(std::begin(_number), std::end(_number), -1); }

  // The colour's number, given in order of first appearance; a new colour
  // past the limit gives -1 and is not kept.
  int32_t Find(uint32_t colour)
  {
    uint32_t slot = (colour * 0x9E3779B1u) >> 22; // the top 10 bits
    for (;; slot = (slot + 1) & (SLOTS - 1)) {
      if (_number[slot] < 0) {
        if (static_cast<int32_t>(_colours.size()) == PNG_PALETTE_COLOURS)
          return -1;
        _number[slot] = static_cast<int32_t>(_colours.size());
        _key[slot] = colour;
        _colours.push_back(colour);
        return _number[slot];
      }
      if (_key[slot] == colour)
        return _number[slot];
    }
  }
  const std::vector<uint32_t>& colours() const { return _colours; }

private:
  uint32_t _key[SLOTS] = {};
  int32_t _number[SLOTS];
  std::vector<uint32_t> _colours;
};

uint8_t AlphaOf(uint32_t word)
{
  uint8_t bytes[4];
  std::memcpy(bytes, &word, 4);
  return bytes[3];
}

} // namespace

std::optional<IndexedPixels> IndexColours(const Pixmap& rgba)
{
  PixmapRef indexes = Pixmap::Create(rgba.width, rgba.height, FORMAT_I8, 1);
  if (!indexes)
    throw std::bad_alloc();
  ColourTable table;
  for (int32_t y = 0; y < rgba.height; ++y) {
    const uint8_t* p = rgba.PixelPtr(0, y);
    uint8_t* out = indexes->PixelPtr(0, y);
    // Runs of one colour are common in sprites: the last colour is kept
    // at hand.
    uint32_t last = 0;
    int32_t lastNumber = -1;
    for (int32_t x = 0; x < rgba.width; ++x, p += 4) {
      uint32_t colour;
      std::memcpy(&colour, p, 4);
      if (colour != last || lastNumber < 0) {
        lastNumber = table.Find(colour);
        if (lastNumber < 0)
          return std::nullopt;
        last = colour;
      }
      out[x] = static_cast<uint8_t>(lastNumber);
    }
  }

  // Translucent colours first, each group in order of first appearance.
  const std::vector<uint32_t>& colours = table.colours();
  IndexedPixels result;
  uint8_t moved[PNG_PALETTE_COLOURS];
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < colours.size(); ++i)
      if ((AlphaOf(colours[i]) < 255) == (pass == 0)) {
        moved[i] = static_cast<uint8_t>(result.palette.size());
        result.palette.push_back(colours[i]);
        result.translucent += pass == 0;
      }
  bool same = true;
  for (size_t i = 0; i < colours.size(); ++i)
    same &= moved[i] == i;
  if (!same)
    for (int32_t y = 0; y < rgba.height; ++y) {
      uint8_t* row = indexes->PixelPtr(0, y);
      for (int32_t x = 0; x < rgba.width; ++x)
        row[x] = moved[row[x]];
    }
  result.indexes = std::move(indexes);
  return result;
}

bool AddColours(const Pixmap& rgba, std::vector<uint32_t>& seen)
{
  ColourTable table;
  for (uint32_t colour : seen)
    table.Find(colour);
  for (int32_t y = 0; y < rgba.height; ++y) {
    const uint8_t* p = rgba.PixelPtr(0, y);
    uint32_t last = 0;
    bool any = false;
    for (int32_t x = 0; x < rgba.width; ++x, p += 4) {
      uint32_t colour;
      std::memcpy(&colour, p, 4);
      if (any && colour == last)
        continue;
      if (table.Find(colour) < 0)
        return false;
      last = colour;
      any = true;
    }
  }
  seen = table.colours();
  return true;
}
