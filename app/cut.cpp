#include "app/cut.h"

#include <cstring>
#include <new>

#include "app/content_rule.h"
#include "app/sprite_arena.h"
#include "image/pixel_memory.h"

namespace {

// One flag per sheet pixel, packed in bits. The block is mapped lazily, so
// pages the flood fills never reach cost nothing.
class VisitedBits {
public:
  VisitedBits(int32_t width, int32_t height)
      : _width(static_cast<size_t>(width)),
        _bytes((_width * static_cast<size_t>(height) + 7) / 8),
        _bits(AllocateZeroedBlock(_bytes))
  {
    if (!_bits)
      throw std::bad_alloc();
  }
  ~VisitedBits() { FreePixelBlock(_bits, _bytes); }
  VisitedBits(const VisitedBits&) = delete;
  VisitedBits& operator=(const VisitedBits&) = delete;

  bool Test(int32_t x, int32_t y) const
  {
    const size_t i = Index(x, y);
    return _bits[i >> 3] & (1u << (i & 7));
  }
  void Set(int32_t x, int32_t y)
  {
    const size_t i = Index(x, y);
    _bits[i >> 3] = static_cast<uint8_t>(_bits[i >> 3] | (1u << (i & 7)));
  }

private:
  size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * _width + static_cast<size_t>(x); }

  size_t _width;
  size_t _bytes;
  uint8_t* _bits;
};

// The cost of cutting grows with the sheet's pixels, whatever the number of
// sprites: pixels only ever turn into background, so the content's box only
// shrinks, every scan resumes where it last stopped, and one visited flag
// per sheet pixel serves every flood fill (a pixel a fill has visited is
// erased with its box and never looked at again).
class SheetCutter {
public:
  SheetCutter(PixmapRef sheet, uint32_t colour, const CutOptions& options)
      : _sheet(std::move(sheet)),
        _rule(colour, options.alphaThreshold, options.tolerance),
        _background(_rule.background()),
        _minArea(options.minArea),
        _limits(options.limits),
        _exact(options.exact),
        _mergeReach(options.merge < 0 ? -1 : options.merge + 1),
        _x1(_sheet->width),
        _y1(_sheet->height),
        _visited(_sheet->width, _sheet->height)
  {
  }

  // Narrows the view [_x0, _x1) x [_y0, _y1) to the content's bounding box;
  // false when no content is left.
  bool TrimView();
  // Takes out the group at the leftmost content pixel of the view's top
  // row and erases its box. Unless the group is smaller than the minimum
  // area, gives a copy of the box, placed where it lay in the sheet, and
  // sets viewBox to the box in view coordinates; otherwise gives a Timg
  // without pixels.
  template <bool EightConnected>
  Timg ExtractSprite(PixelRect& viewBox);

private:
  bool IsContent(int32_t x, int32_t y) const { return _rule.IsContent(Pixel(x, y)); }
  // A content pixel no fill has reached yet.
  bool IsFree(int32_t x, int32_t y) const { return IsContent(x, y) && !_visited.Test(x, y); }
  uint8_t* Pixel(int32_t x, int32_t y) const { return _sheet->pixels + y * _sheet->pitch + int64_t{x} * 4; }
  // Queues the start of every run of free pixels in row y from x = from to to.
  void QueueRuns(int32_t y, int32_t from, int32_t to);
  // An inclusive box and the number of content pixels in it.
  struct TGroup {
    int32_t sx, sy, ex, ey;
    int64_t area;
  };
  // Fills the group of free pixels at (x, y), marking it visited; with
  // --exact, also keeps its runs.
  template <bool EightConnected>
  TGroup FillGroup(int32_t x, int32_t y);
  // Takes every group with a pixel within the merge distance of the box of
  // a group already taken, starting from first, and so on; grows the box
  // [_sx, _ex] x [_sy, _ey] over them. Returns their area.
  template <bool EightConnected>
  int64_t MergeNeighbours(const TGroup& first);
  // Copies the box [_sx, _ex] x [_sy, _ey] (unless copy is false), then
  // paints it with the background colour.
  PixmapRef CopyAndEraseBox(bool copy);
  // The same for the kept runs alone: the rest of the copy is background,
  // and the rest of the sheet stays.
  PixmapRef CopyAndEraseRuns(bool copy);

  // One row's stretch of a group's pixels, inclusive.
  struct TRun {
    int32_t y, left, right;
  };

  PixmapRef _sheet;
  ContentRule _rule;
  uint32_t _background;
  int64_t _minArea;
  ResultLimits _limits;
  int64_t _boxPixels = 0; // every box's area so far: the copies and the erase work
  int64_t _kept = 0;
  bool _exact;
  int32_t _mergeReach; // how far past a box a pixel may lie and join; -1: no merging
  int32_t _x0 = 0, _y0 = 0, _x1, _y1;
  // Where each side's scan resumes: every pixel of the side's current line
  // before the cursor is known to be background.
  int32_t _topCursor = 0, _bottomCursor = 0, _leftCursor = 0, _rightCursor = 0;
  VisitedBits _visited;
  std::vector<TPos> _pending; // starts of runs still to fill
  std::vector<TRun> _runs;    // with --exact, the runs of the sprite being cut
  std::vector<TGroup> _merged; // groups whose surroundings are still to search
  SpriteArena _sprites;
  int32_t _sx = 0, _sy = 0, _ex = 0, _ey = 0;
};

bool SheetCutter::TrimView()
{
  if (_x0 >= _x1)
    return false; // no columns: a sheet 0 pixels wide holds nothing, however tall
  for (;; ++_y0, _topCursor = _x0) {
    if (_y0 >= _y1)
      return false;
    _topCursor = std::max(_topCursor, _x0);
    while (_topCursor < _x1 && !IsContent(_topCursor, _y0))
      ++_topCursor;
    if (_topCursor < _x1)
      break;
  }
  // Row _y0 holds content, so each scan below stops inside the view.
  for (;; --_y1, _bottomCursor = _x0) {
    _bottomCursor = std::max(_bottomCursor, _x0);
    while (_bottomCursor < _x1 && !IsContent(_bottomCursor, _y1 - 1))
      ++_bottomCursor;
    if (_bottomCursor < _x1)
      break;
  }
  for (;; ++_x0, _leftCursor = _y0) {
    _leftCursor = std::max(_leftCursor, _y0);
    while (_leftCursor < _y1 && !IsContent(_x0, _leftCursor))
      ++_leftCursor;
    if (_leftCursor < _y1)
      break;
  }
  for (;; --_x1, _rightCursor = _y0) {
    _rightCursor = std::max(_rightCursor, _y0);
    while (_rightCursor < _y1 && !IsContent(_x1 - 1, _rightCursor))
      ++_rightCursor;
    if (_rightCursor < _y1)
      break;
  }
  return true;
}

void SheetCutter::QueueRuns(int32_t y, int32_t from, int32_t to)
{
  if (y < _y0 || y >= _y1)
    return;
  bool inRun = false;
  for (int32_t x = from; x <= to; ++x) {
    const bool free = IsFree(x, y);
    if (free && !inRun)
      _pending.push_back({x, y});
    inRun = free;
  }
}

// A scanline fill: each popped position grows into the whole run of free
// pixels around it in its row, and the rows above and below are searched
// for the runs that touch it. The group, and so its box, is the same as any
// other fill order gives.
template <bool EightConnected>
SheetCutter::TGroup SheetCutter::FillGroup(int32_t x, int32_t y)
{
  TGroup group{x, y, x, y, 0};
  _pending.push_back({x, y});
  while (!_pending.empty()) {
    const TPos p = _pending.back();
    _pending.pop_back();
    if (_visited.Test(p.x, p.y))
      continue; // reached through another run meanwhile
    int32_t left = p.x, right = p.x;
    while (left > _x0 && IsFree(left - 1, p.y))
      --left;
    while (right + 1 < _x1 && IsFree(right + 1, p.y))
      ++right;
    for (int32_t i = left; i <= right; ++i)
      _visited.Set(i, p.y);
    if (_exact)
      _runs.push_back({p.y, left, right});
    group.area += right - left + 1;
    group.sx = std::min(group.sx, left);
    group.ex = std::max(group.ex, right);
    group.sy = std::min(group.sy, p.y);
    group.ey = std::max(group.ey, p.y);
    // With corners connecting, the runs one pixel beyond either end touch too.
    const int32_t from = EightConnected ? std::max(left - 1, _x0) : left;
    const int32_t to = EightConnected ? std::min(right + 1, _x1 - 1) : right;
    QueueRuns(p.y - 1, from, to);
    QueueRuns(p.y + 1, from, to);
  }
  return group;
}

// Each taken group's surroundings are searched once. A group found there is
// taken whole, so its own surroundings are searched in turn.
template <bool EightConnected>
int64_t SheetCutter::MergeNeighbours(const TGroup& first)
{
  int64_t area = 0;
  _merged.push_back(first);
  while (!_merged.empty()) {
    const TGroup box = _merged.back();
    _merged.pop_back();
    const int32_t left = std::max(box.sx - _mergeReach, _x0), right = std::min(box.ex + _mergeReach, _x1 - 1);
    const int32_t top = std::max(box.sy - _mergeReach, _y0), bottom = std::min(box.ey + _mergeReach, _y1 - 1);
    for (int32_t y = top; y <= bottom; ++y)
      for (int32_t x = left; x <= right; ++x) {
        if (!IsFree(x, y))
          continue;
        const TGroup group = FillGroup<EightConnected>(x, y);
        area += group.area;
        _sx = std::min(_sx, group.sx);
        _ex = std::max(_ex, group.ex);
        _sy = std::min(_sy, group.sy);
        _ey = std::max(_ey, group.ey);
        _merged.push_back(group);
      }
  }
  return area;
}

template <bool EightConnected>
Timg SheetCutter::ExtractSprite(PixelRect& viewBox)
{
  // TrimView left the top scan on the leftmost content pixel of the top row.
  _runs.clear();
  const TGroup seed = FillGroup<EightConnected>(_topCursor, _y0);
  _sx = seed.sx, _sy = seed.sy, _ex = seed.ex, _ey = seed.ey;
  int64_t area = seed.area;
  if (_mergeReach >= 0)
    area += MergeNeighbours<EightConnected>(seed);

  const bool keep = area >= _minArea;
  // Counted before the box is copied and erased, so a sheet of nested
  // boxes is refused before it costs anything.
  _boxPixels += int64_t{_ex - _sx + 1} * (_ey - _sy + 1);
  if (_boxPixels > _limits.pixels)
    throw TResultTooLarge::Pixels(_boxPixels, _limits.pixels);
  if (keep && ++_kept > _limits.sprites)
    throw TResultTooLarge::Sprites(_kept, _limits.sprites);
  viewBox = {_sx - _x0, _sy - _y0, _ex - _sx + 1, _ey - _sy + 1};
  PixmapRef pixels = _exact ? CopyAndEraseRuns(keep) : CopyAndEraseBox(keep);
  return keep ? Timg::Create(std::move(pixels), _sx, _sy) : Timg{};
}

PixmapRef SheetCutter::CopyAndEraseBox(bool copy)
{
  // The copy is taken before the erase, so it keeps every pixel of the box
  // as it was, other groups' pieces included; then the whole box goes.
  const int32_t w = _ex - _sx + 1, h = _ey - _sy + 1;
  PixmapRef sprite = copy ? _sprites.Create(w, h) : nullptr;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = Pixel(_sx, _sy + y);
    if (sprite)
      std::memcpy(sprite->PixelPtr(0, y), row, static_cast<size_t>(w) * 4);
    for (int32_t x = 0; x < w; ++x, row += 4)
      std::memcpy(row, &_background, 4);
  }
  return sprite;
}

PixmapRef SheetCutter::CopyAndEraseRuns(bool copy)
{
  const int32_t w = _ex - _sx + 1, h = _ey - _sy + 1;
  PixmapRef sprite = copy ? _sprites.Create(w, h) : nullptr;
  if (sprite)
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = sprite->PixelPtr(0, y);
      for (int32_t x = 0; x < w; ++x, row += 4)
        std::memcpy(row, &_background, 4);
    }
  for (const TRun& run : _runs) {
    uint8_t* row = Pixel(run.left, run.y);
    const int32_t n = run.right - run.left + 1;
    if (sprite)
      std::memcpy(sprite->PixelPtr(run.left - _sx, run.y - _sy), row, static_cast<size_t>(n) * 4);
    for (int32_t x = 0; x < n; ++x, row += 4)
      std::memcpy(row, &_background, 4);
  }
  return sprite;
}

} // namespace

void CutSprites(uint32_t colour, PixmapRef sheet, const CutOptions& options, const SpriteSink& sink)
{
  if (sheet->format != FORMAT_RGBA8888)
    sheet = sheet->Convert(FORMAT_RGBA8888);
  SheetCutter cutter(std::move(sheet), colour, options);
  PixelRect viewBox;
  while (cutter.TrimView()) {
    Timg sprite = options.eightConnected ? cutter.ExtractSprite<true>(viewBox) : cutter.ExtractSprite<false>(viewBox);
    if (sprite.p)
      sink(std::move(sprite), viewBox);
  }
}

std::vector<Timg> CutSprites(uint32_t colour, PixmapRef sheet, const CutOptions& options)
{
  std::vector<Timg> sprites;
  CutSprites(colour, std::move(sheet), options, [&](Timg sprite, const PixelRect&) { sprites.push_back(std::move(sprite)); });
  return sprites;
}
