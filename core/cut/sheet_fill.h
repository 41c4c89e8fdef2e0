#pragma once
// The fill core both cuts stand on: the working sheet and which of its
// pixels are content, the view that holds them, one visited flag per pixel,
// the scanline flood fill that takes a group, and the copy and erase of
// what a cut takes out.
//
// What it relies on and keeps, from one call to the next:
//
// 1. The sheet is RGBA8888 and pixels only ever turn into background. The
//    one write to a sheet pixel is an erase, which stores the background
//    word, and the content rule never calls that word content. A pixel
//    found to be background stays so; an erased content pixel is gone for
//    good, so a cut that erases its seed makes progress.
// 2. Every content pixel lies in the view [x0, x1) x [y0, y1), so fills and
//    scans look no further. TrimView narrows the view to the content's box;
//    as content only goes, the view only shrinks. (TakeWholeView closes it
//    over the pixels it keeps: the cut ends there.)
// 3. Scans resume where they stopped. On each side of the view, every pixel
//    of the side's line before its cursor is known to be background, which
//    by 1 stays true; a cursor starts again at the line's start only when
//    its line moves inward. Over a whole cut each trimming scan passes over
//    a pixel at most once, plus one look per sprite where it stops.
// 4. A fill sets the visited flags of the pixels it takes (with Mark false,
//    clears them), and a pixel is free to it when it is content and its
//    flag is not yet the fill's value: a set flag means the pixel belonged
//    to a group some fill took. The default cut erases every group it fills
//    (its box, or with --exact its runs) before the next fill, so there no
//    content pixel keeps a set flag and no flag is ever cleared. With
//    --merge, between sprites, a set flag on a content pixel means its
//    group is filed whole; a group a cut breaks has its flags cleared and
//    its pieces filled again. Flags of background pixels mean nothing. One block of flags,
//    zero at start, serves every fill of a sheet.
// 5. A fill starts on a free pixel and takes exactly the free pixels
//    connected to it through free pixels, side by side (with corners
//    connecting, at corners too). Its group (pixels, area, box, first pixel
//    in reading order, and runs, each the whole stretch of the group's
//    pixels in one row) is the same whatever order the fill takes it in;
//    only the order of the runs kept depends on that.
// 6. The quick test of eight pixels (BackgroundBits8) compares with the
//    background word alone. The rule may call more pixels background
//    (alpha threshold, tolerance), never fewer, so a pixel a scan skips on
//    that test is never content; the rest still go through the rule.
// 7. A box's copy is taken before its erase and holds every pixel of the
//    box as it was, other groups' pieces included; a copy of runs holds
//    their pixels alone, on background. The erase then turns exactly the
//    box, or the runs, into background.
//
// Whatever runs per pixel is inline: the fill and the scan for unvisited
// pixels are compiled into each cut's own loops, and no loop here calls out
// per pixel.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/box.h"
#include "core/background/content_rule.h"
#include "core/cut/pending_runs.h"
#include "core/layout/result_limit.h"
#include "core/sprite.h"
#include "core/sprite_arena.h"
#include "image/invariant.h"
#include "image/pixmap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One pixel's position, in sheet coordinates.
struct Pos {
  int32_t x;
  int32_t y;
};

// A group a fill took: its box, the number of its pixels and its first
// pixel in reading order.
struct Group {
  Box box;
  int64_t area;
  Pos first;
};

// Bit i set when pixel i of the eight from pixels is the word background.
inline unsigned BackgroundBits8(const uint8_t* pixels, uint32_t background)
{
#if defined(__SSE2__)
  const __m128i b = _mm_set1_epi32(static_cast<int32_t>(background));
  const __m128i low = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), b);
  const __m128i high = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16)), b);
  // Each lane is all ones or all zeros, which packing keeps.
  const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128());
  return static_cast<unsigned>(_mm_movemask_epi8(bytes));
#else
  uint32_t words[8];
  std::memcpy(words, pixels, sizeof words);
  unsigned bits = 0;
  for (unsigned i = 0; i < 8; ++i)
    bits |= unsigned{words[i] == background} << i;
  return bits;
#endif
}

// One flag per sheet pixel, packed in bits. The block is mapped lazily, so
// pages the flood fills never reach cost nothing.
class VisitedBits {
public:
  VisitedBits(int32_t width, int32_t height);
  ~VisitedBits();
  VisitedBits(const VisitedBits&) = delete;
  VisitedBits& operator=(const VisitedBits&) = delete;

  bool Test(int32_t x, int32_t y) const
  {
    const size_t i = Index(x, y);
    return _bits[i >> 3] & (1u << (i & 7));
  }
  // Where (x, y)'s flag lies among all of them, and the byte of the flags
  // of pixels i to i + 7, lowest bit first, for i a multiple of 8.
  size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * _width + static_cast<size_t>(x); }
  uint8_t Byte(size_t i) const { return _bits[i >> 3]; }
  // Sets the flags of x = left to right in row y: whole bytes at once.
  template <bool Value = true>
  void SetRun(int32_t left, int32_t right, int32_t y)
  {
    size_t i = Index(left, y);
    const size_t end = Index(right, y) + 1;
    for (; i < end && (i & 7) != 0; ++i)
      SetBit<Value>(i);
    const size_t wholeBytes = (end - i) / 8;
    std::memset(_bits + i / 8, Value ? 0xFF : 0x00, wholeBytes);
    for (i += wholeBytes * 8; i < end; ++i)
      SetBit<Value>(i);
  }

private:
  template <bool Value>
  void SetBit(size_t i)
  {
    if constexpr (Value)
      _bits[i >> 3] = static_cast<uint8_t>(_bits[i >> 3] | (1u << (i & 7)));
    else
      _bits[i >> 3] = static_cast<uint8_t>(_bits[i >> 3] & ~(1u << (i & 7)));
  }

  size_t _width;
  size_t _bytes;
  uint8_t* _bits;
};

// The working sheet as both cuts see it: its view, its flags, the fill, and
// the copy and erase of what a cut takes out.
class SheetFill {
public:
  // The sheet must be RGBA8888; it is erased in place.
  SheetFill(PixmapRef sheet, uint32_t colour, int32_t alphaThreshold, int32_t tolerance);
  SheetFill(PixmapRef sheet, const ContentRule& rule);

  // The part of the sheet that holds every content pixel, [x0, x1) x [y0, y1).
  struct View {
    int32_t x0, y0, x1, y1;
  };
  const View& view() const { return _view; }
  // Narrows the view to the content's box; false when no content is left.
  bool TrimView();
  // After TrimView: the leftmost content pixel of the view's top row.
  Pos Seed() const { return {_topCursor, _view.y0}; }
  // The box in the coordinates of the view.
  PixelRect InView(const Box& box) const
  {
    return {box.sx - _view.x0, box.sy - _view.y0, box.ex - box.sx + 1, box.ey - box.sy + 1};
  }

  bool IsContent(int32_t x, int32_t y) const { return _rule.IsContent(Pixel(x, y)); }
  bool IsVisited(int32_t x, int32_t y) const { return _visited.Test(x, y); }
  // The first x from x on in row y whose pixel is content and not visited,
  // or the view's x1.
  int32_t NextUnvisited(int32_t x, int32_t y) const;

  // Fills the group of free pixels at (x, y), which must be free, setting
  // their visited flags to Mark.
  template <bool EightConnected, bool Mark = true>
  Group FillGroup(int32_t x, int32_t y)
  {
    return Fill<EightConnected, Mark, false>(x, y, nullptr);
  }
  // The same, appending the group's runs to runs. Throws ResultTooLarge
  // when runs would hold more than the run limit.
  template <bool EightConnected>
  Group FillGroup(int32_t x, int32_t y, std::vector<Run>& runs)
  {
    return Fill<EightConnected, true, true>(x, y, &runs);
  }

  // The most runs FillGroup may gather in one vector (those kept from
  // earlier fills included): a comb of single pixels has a run for every
  // other pixel, 12 bytes for every 2 of the sheet's.
  void LimitRuns(int64_t limit) { _runLimit = limit; }

  // Copies the box (unless copy is false), then paints it with the
  // background colour.
  PixmapRef CopyAndEraseBox(const Box& box, bool copy);
  // The same for runs alone: the rest of the copy is background, and the
  // rest of the sheet stays.
  PixmapRef CopyAndEraseRuns(const Box& box, const std::vector<Run>& runs, bool copy);
  // The box is the whole view.
  bool IsWholeView(const Box& box) const
  {
    return box.sx == _view.x0 && box.sy == _view.y0 && box.ex == _view.x1 - 1 && box.ey == _view.y1 - 1;
  }
  // For the first box of a sheet when it is the whole view, the sheet's one
  // sprite: nothing is cut after it, so instead of a copy it keeps the
  // sheet's own pixels (and the sheet), and the view closes. A sheet of one
  // huge sprite so needs no second block as large as itself.
  PixmapRef TakeWholeView(const Box& box, bool keep);

private:
  uint8_t* Pixel(int32_t x, int32_t y) const { return _sheet->pixels + y * _sheet->pitch + int64_t{x} * 4; }
  // A content pixel whose visited flag is not yet Mark: one no fill has
  // reached, or with Mark false, one a fill has.
  template <bool Mark>
  bool IsFree(int32_t x, int32_t y) const
  {
    return _visited.Test(x, y) != Mark && IsContent(x, y);
  }
  // Takes the run of free pixels around (x, y), which must be free, into
  // the group (and runs) and the list of runs to look beyond; returns its
  // right end.
  template <bool Mark, bool KeepRuns>
  int32_t TakeRun(int32_t x, int32_t y, Group& group, std::vector<Run>* runs);
  // Takes every run of free pixels in row y that has a pixel from x = from
  // to to.
  template <bool Mark, bool KeepRuns>
  void TakeRunsAcross(int32_t y, int32_t from, int32_t to, Group& group, std::vector<Run>* runs);
  template <bool EightConnected, bool Mark, bool KeepRuns>
  Group Fill(int32_t x, int32_t y, std::vector<Run>* runs);
  // Makes room for more runs, up to the run limit (ResultTooLarge past it).
  void ReserveRuns(std::vector<Run>& runs) const;

  PixmapRef _sheet;
  ContentRule _rule;
  uint32_t _background;
  View _view;
  // Where each side's scan resumes: every pixel of the side's current line
  // before the cursor is known to be background.
  int32_t _topCursor = 0, _bottomCursor = 0, _leftCursor = 0, _rightCursor = 0;
  VisitedBits _visited;
  // Runs taken whose neighbours are still to look at: each run of a group
  // once, in a word or two, so at most 2 bytes a sheet pixel.
  PendingRuns _pending;
  int64_t _runLimit = INT64_MAX;
  SpriteArena _sprites;
};

// Every sheet pixel passes through here once, so where a byte of flags
// starts, its eight pixels are taken together: only a pixel whose flag is
// clear and which differs from the background needs a closer look.
inline int32_t SheetFill::NextUnvisited(int32_t x, int32_t y) const
{
  const uint8_t* row = Pixel(0, y);
  const size_t flags = _visited.Index(0, y);
  while (x < _view.x1) {
    if (((flags + static_cast<size_t>(x)) & 7) == 0) {
      unsigned unvisited = 0;
      for (; x + 8 <= _view.x1; x += 8) {
        const size_t i = flags + static_cast<size_t>(x);
        unvisited = ~(BackgroundBits8(row + int64_t{x} * 4, _background) | _visited.Byte(i)) & 0xFF;
        if (unvisited != 0)
          break;
      }
      if (x + 8 <= _view.x1)
        x += __builtin_ctz(unvisited);
      else if (x >= _view.x1)
        break;
    }
    if (_rule.IsContent(row + int64_t{x} * 4) && !_visited.Test(x, y))
      return x;
    ++x;
  }
  return _view.x1;
}

template <bool Mark, bool KeepRuns>
int32_t SheetFill::TakeRun(int32_t x, int32_t y, Group& group, std::vector<Run>* runs)
{
  SPRITESTRIP_ASSERT(IsFree<Mark>(x, y));
  int32_t left = x, right = x;
  while (left > _view.x0 && IsFree<Mark>(left - 1, y))
    --left;
  while (right + 1 < _view.x1 && IsFree<Mark>(right + 1, y))
    ++right;
  // Flagged now, the run is no longer free: no other run finds it again.
  _visited.SetRun<Mark>(left, right, y);
  if constexpr (KeepRuns) {
    // Checked only when the runs must grow, so the limit costs nothing
    // per run.
    if (runs->size() == runs->capacity())
      ReserveRuns(*runs);
    runs->push_back({y, left, right});
  }
  group.area += right - left + 1;
  group.box.sx = std::min(group.box.sx, left);
  group.box.ex = std::max(group.box.ex, right);
  if (y < group.first.y || (y == group.first.y && left < group.first.x))
    group.first = {left, y};
  group.box.sy = std::min(group.box.sy, y);
  group.box.ey = std::max(group.box.ey, y);
  _pending.Push(y, left, right);
  return right;
}

template <bool Mark, bool KeepRuns>
void SheetFill::TakeRunsAcross(int32_t y, int32_t from, int32_t to, Group& group, std::vector<Run>* runs)
{
  if (y < _view.y0 || y >= _view.y1)
    return;
  // Inside a group most of a neighbouring row is flagged already: those
  // pixels are passed over a byte of flags at a time.
  constexpr uint8_t ALL_FLAGGED = Mark ? 0xFF : 0x00;
  const size_t rowStart = _visited.Index(0, y);
  for (int32_t x = from; x <= to;) {
    const size_t i = rowStart + static_cast<size_t>(x);
    if ((i & 7) == 0 && to - x >= 7 && _visited.Byte(i) == ALL_FLAGGED)
      x += 8;
    else if (IsFree<Mark>(x, y))
      x = TakeRun<Mark, KeepRuns>(x, y, group, runs) + 2; // the pixel after a run is not free
    else
      ++x;
  }
}

// A scanline fill: each run is taken whole where it is found, and once
// its turn comes, the rows above and below are searched for the runs that
// touch it.
template <bool EightConnected, bool Mark, bool KeepRuns>
Group SheetFill::Fill(int32_t x, int32_t y, std::vector<Run>* runs)
{
  // 2 and 5: a fill starts on a free pixel inside the view.
  SPRITESTRIP_ASSERT(x >= _view.x0 && x < _view.x1 && y >= _view.y0 && y < _view.y1 && IsFree<Mark>(x, y));
  Group group{{x, y, x, y}, 0, {x, y}};
  TakeRun<Mark, KeepRuns>(x, y, group, runs);
  while (!_pending.Empty()) {
    const Run run = _pending.Pop();
    // With corners connecting, the runs one pixel beyond either end touch too.
    const int32_t from = EightConnected ? std::max(run.left - 1, _view.x0) : run.left;
    const int32_t to = EightConnected ? std::min(run.right + 1, _view.x1 - 1) : run.right;
    TakeRunsAcross<Mark, KeepRuns>(run.y - 1, from, to, group, runs);
    TakeRunsAcross<Mark, KeepRuns>(run.y + 1, from, to, group, runs);
  }
  return group;
}
