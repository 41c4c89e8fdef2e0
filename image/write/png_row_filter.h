#pragma once
// PNG's row filters. Each filtered row is a filter type byte followed by the
// row's samples, each minus a prediction from its left neighbour (a), the
// sample above (b) and the one above-left (c): none, a (sub), b (up),
// (a + b) / 2 (average) or whichever of a, b, c is closest to a + b - c
// (Paeth). Above the first row everything is 0.
//
// ADAPTIVE picks a filter per row the way libpng does by default: the one
// whose output has the least sum of bytes read as signed magnitudes (a byte
// v counts as v below 128, 256 - v from 128 on), the earliest of none, sub,
// up, average, Paeth on a tie. A one-row image tries only none and sub, a
// one-column image only none and up. Keeping libpng's choice keeps files of
// libpng's size.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/write/png_raw_rows.h"

// Whichever of a, b, c is closest to a + b - c, a before b before c on
// ties. Written without branches, so that loops over it vectorise.
inline uint8_t PaethPredictor(int a, int b, int c)
{
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  const int nearer = pb < pa ? b : a;
  const int nearerDistance = pb < pa ? pb : pa;
  return static_cast<uint8_t>(pc < nearerDistance ? c : nearer);
}

enum class PngFilter : uint8_t {
  NONE = 0,
  SUB = 1,
  UP = 2,
  AVERAGE = 3,
  PAETH = 4,
  ADAPTIVE = 5,
};

// The filter types row filtering with filter tries: bit t set for type t.
uint32_t PngFilterCandidates(const Pixmap& pixmap, PngFilter filter);

class PngRowFilter {
public:
  PngRowFilter(const Pixmap& pixmap, PngFilter filter);

  // Bytes of one filtered row: the type byte and the samples.
  int64_t Bytes() const { return _rows.Bytes() + 1; }
  // Row y filtered; valid until the next call. Rows asked for in order cost
  // one conversion each; any other row also converts the row above it.
  const uint8_t* Row(int32_t y);

private:
  PngRawRows _rows;
  PngFilter _filter;
  uint32_t _candidates; // bit t set: filter type t is tried
  int32_t _channels;
  int32_t _lastRow = -2;
  const uint8_t* _last = nullptr;
  std::vector<uint8_t> _zeros, _best, _trial;
};
