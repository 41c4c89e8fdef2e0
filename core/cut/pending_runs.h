#pragma once
// The runs a flood fill has taken but not yet looked beyond, first in,
// first out, packed into 32-bit words.
//
// A fill takes a run whole (sets its flags) the moment it finds it, so each
// run of a group enters the list once. How many wait at once depends on the
// order. Last in, first out, a comb (full rows between rows of single
// pixels) would leave all but one tooth of each row of teeth waiting, a run
// for every four pixels of the sheet; first in, first out, only the wave of
// the search waits, on the comb one row. A group whose paths branch often
// and meet nowhere (a tree drawn as nested Hs, all of whose leaves lie
// equally far from its root) makes the wave wide instead: on a 16384 x 16384
// sheet some 50 MiB of runs wait at once, a word for every twenty pixels.
//
// Worst case, whatever the order: one entry for each run of the group. Runs
// in one row lie a pixel apart at least, so a row W pixels wide holds at
// most (W + 1) / 2 of them; a run of up to 7 pixels takes one word, a longer
// one two. So the list never holds more than 4 bytes for every 2 pixels of
// a row (plus 4 a row on odd widths): 2 bytes a sheet pixel, half what the
// sheet itself takes, 512 MiB for the largest sheet.

#include <cstdint>
#include <deque>
#include <stdexcept>

#include "image/image_size.h"

// One row's stretch of a group's pixels, inclusive.
struct Run {
  int32_t y, left, right;
};

class PendingRuns {
public:
  // For a sheet of width x height pixels, at most MAX_IMAGE_PIXELS.
  PendingRuns(int32_t width, int32_t height)
      : _xBits(width > 1 ? 32 - static_cast<uint32_t>(__builtin_clz(static_cast<uint32_t>(width - 1))) : 0)
  {
    // A place is below 2^xBits * height < 2 * width * height.
    if (int64_t{width} * height > MAX_IMAGE_PIXELS)
      throw std::length_error("a sheet of more pixels than an image may have");
  }

  bool Empty() const { return _words.empty(); }

  void Push(int32_t y, int32_t left, int32_t right)
  {
    const uint32_t place = static_cast<uint32_t>(y) << _xBits | static_cast<uint32_t>(left);
    const uint32_t more = static_cast<uint32_t>(right - left);
    if (more < LONG) {
      _words.push_back(more << PLACE_BITS | place);
    } else {
      _words.push_back(LONG << PLACE_BITS | place);
      _words.push_back(static_cast<uint32_t>(right));
    }
  }

  Run Pop()
  {
    const uint32_t word = _words.front();
    _words.pop_front();
    const uint32_t place = word & PLACE_MASK, more = word >> PLACE_BITS;
    const int32_t y = static_cast<int32_t>(place >> _xBits);
    const int32_t left = static_cast<int32_t>(place & ((uint32_t{1} << _xBits) - 1));
    if (more < LONG)
      return {y, left, left + static_cast<int32_t>(more)};
    const int32_t right = static_cast<int32_t>(_words.front());
    _words.pop_front();
    return {y, left, right};
  }

private:
  // A word: the run's length - 1 in the top 3 bits, or LONG when the next
  // word holds its right end; below them its left pixel's place, y shifted
  // past the bits of x.
  static constexpr uint32_t PLACE_BITS = 29;
  static constexpr uint32_t PLACE_MASK = (uint32_t{1} << PLACE_BITS) - 1;
  static constexpr uint32_t LONG = 7;
  static_assert(MAX_IMAGE_PIXELS * 2 <= int64_t{1} << PLACE_BITS);

  uint32_t _xBits; // enough for x < width
  std::deque<uint32_t> _words;
};
