#pragma once
// How large one sheet's output may grow. The result holds a copy of every
// sprite, and the cut copies and erases each sprite's whole box, so a small
// file of nested shapes could ask for work and memory of the cube of its
// side. The cut counts as it goes and stops as soon as a total passes its
// limit, before the work is done.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "image/image_size.h"
#include "image/refusal.h"

// The most sprites one sheet may give: their bookkeeping (about 250 bytes
// each, the sprite record, its pixmap and its line) grows with their number,
// whatever their size. 2^22 of them, as many as 8 x 8 tiles fill the largest
// sheet, stay near a gigabyte; a checkerboard of single pixels stops there.
inline constexpr int64_t MAX_SPRITES = int64_t{1} << 22;

// The most pages one sheet's result may take, and the most files --split
// writes for it. Each page is a file (and an atlas beside it): a page or a
// file a sprite would otherwise turn a few hundred bytes of checkerboard
// into millions of files.
inline constexpr int64_t MAX_PAGES = int64_t{1} << 16;

// The most runs of pixels (12 bytes each) --exact keeps at once: a sheet's
// groups need as many as they have rows each, but a comb of single pixels
// has a run for every other pixel.
// 2^23 runs take 100 MB; a band of a thousand sprites a few hundred rows
// high needs a few hundred thousand.
inline constexpr int64_t MAX_RUNS = int64_t{1} << 23;

// libpng refuses to read a PNG with a side past a million pixels unless its
// reader raises the limit (user_width_max and user_height_max), and so do
// most tools built on it. Such a page is still a valid PNG, and the strip
// a sheet's sprites make is written whatever its width, as it always was;
// the tool reads it back (its own limit is on pixels), and a note says
// that other readers may not.
inline constexpr int64_t MAX_READABLE_SIDE = 1000000;

struct ResultLimits {
  // The most pixels the sprites' boxes (copied or only erased) may add up
  // to, and the most pixels the result may hold.
  int64_t pixels = MAX_IMAGE_PIXELS;
  // The most sprites, and with --merge the most groups the cut keeps track
  // of at once.
  int64_t sprites = MAX_SPRITES;
  int64_t pages = MAX_PAGES;
  int64_t runs = MAX_RUNS;

  // Every limit lowered to at most maxPixels (--max-pixels).
  static ResultLimits AtMost(int64_t maxPixels)
  {
    return {std::min(maxPixels, MAX_IMAGE_PIXELS), std::min(maxPixels, MAX_SPRITES), std::min(maxPixels, MAX_PAGES),
            std::min(maxPixels, MAX_RUNS)};
  }
};

// Raised while a sheet is cut, when a total passes its limit. Not a stream
// error: the caller reports it and goes on with the next sheet.
class ResultTooLarge : public SheetRefusal {
public:
  using SheetRefusal::SheetRefusal;

  static ResultTooLarge Pixels(int64_t reached, int64_t limit)
  {
    return ResultTooLarge("the result would reach " + std::to_string(reached) + " pixels, more than the " +
                           std::to_string(limit) + " this tool makes");
  }
  static ResultTooLarge Side(int64_t reached, int64_t limit)
  {
    return ResultTooLarge("a page side would reach " + std::to_string(reached) + " pixels, more than the " +
                           std::to_string(limit) + " this tool makes");
  }
  static ResultTooLarge Page(int64_t width, int64_t height, int64_t reached, int64_t limit)
  {
    return ResultTooLarge("the result would reach " + std::to_string(reached) + " pixels with a page of " +
                           std::to_string(width) + " x " + std::to_string(height) + ", more than the " +
                           std::to_string(limit) + " this tool makes");
  }
  static ResultTooLarge PreviewSide(int64_t reached, int64_t limit)
  {
    return ResultTooLarge("a preview side would reach " + std::to_string(reached) + " pixels, more than the " +
                           std::to_string(limit) + " this tool makes");
  }
  static ResultTooLarge SplitFiles(int64_t reached, int64_t limit)
  {
    return ResultTooLarge("--split would write " + std::to_string(reached) + " files, more than the " +
                           std::to_string(limit) + " this tool makes");
  }
  static ResultTooLarge Pages(int64_t reached, int64_t limit)
  {
    return ResultTooLarge("the result would take " + std::to_string(reached) + " pages, more than the " +
                           std::to_string(limit) + " this tool makes");
  }
  static ResultTooLarge Groups(int64_t reached, int64_t limit)
  {
    return ResultTooLarge("the cut would keep track of " + std::to_string(reached) +
                           " groups at once, more than the " + std::to_string(limit) + " this tool takes");
  }
  static ResultTooLarge Runs(int64_t reached, int64_t limit)
  {
    return ResultTooLarge("the exact cut would keep track of " + std::to_string(reached) +
                           " runs of pixels at once, more than the " + std::to_string(limit) + " this tool takes");
  }
  static ResultTooLarge Sprites(int64_t reached, int64_t limit)
  {
    return ResultTooLarge("the sheet would give " + std::to_string(reached) + " sprites, more than the " +
                           std::to_string(limit) + " this tool takes");
  }
};

// The cut's totals as it takes sprites out: every box's area, its sprite
// kept or dropped (the copies and the erase work), and the sprites kept.
class CutTally {
public:
  CutTally(int64_t minArea, const ResultLimits& limits) : _minArea(minArea), _limits(limits) {}

  // Counts a sprite of area content pixels in a w x h box, before the box
  // is copied and erased, so a sheet of nested boxes is refused before it
  // costs anything: throws ResultTooLarge once a total passes its limit.
  // Returns whether the sprite is kept (has at least the minimum area).
  bool Add(int32_t w, int32_t h, int64_t area)
  {
    const bool keep = area >= _minArea;
    _boxPixels += int64_t{w} * h;
    if (_boxPixels > _limits.pixels)
      throw ResultTooLarge::Pixels(_boxPixels, _limits.pixels);
    if (keep && ++_kept > _limits.sprites)
      throw ResultTooLarge::Sprites(_kept, _limits.sprites);
    return keep;
  }
  // Throws ResultTooLarge when a box of w x h pixels would pass the pixel
  // limit with the boxes counted so far; counts nothing.
  void Check(int64_t w, int64_t h) const
  {
    if (_boxPixels + w * h > _limits.pixels)
      throw ResultTooLarge::Pixels(_boxPixels + w * h, _limits.pixels);
  }
  // No sprite counted yet.
  bool Empty() const { return _boxPixels == 0; }

private:
  int64_t _minArea;
  ResultLimits _limits;
  int64_t _boxPixels = 0;
  int64_t _kept = 0;
};

// The strip's size as sprites join it: the sum of their widths and the
// gaps between them, times the tallest. Only a strip without a width limit
// is one page whose size is known as the sprites come; this is a lower
// bound (extrusion and the other limits are checked on the laid out pages),
// so a sheet is stopped early, before the rest of it is cut.
class StripTally {
public:
  StripTally(int32_t gap, int64_t limit) : _gap(gap), _limit(limit) {}

  // Throws ResultTooLarge once the strip would hold more than the limit.
  void Add(int32_t w, int32_t h)
  {
    _width += (_width > 0 ? _gap : 0) + int64_t{w};
    _height = std::max(_height, int64_t{h});
    if (_width * _height > _limit)
      throw ResultTooLarge::Pixels(_width * _height, _limit);
  }

private:
  int64_t _gap;
  int64_t _limit;
  int64_t _width = 0;
  int64_t _height = 0;
};
