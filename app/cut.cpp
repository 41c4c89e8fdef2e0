#include "app/cut.h"

#include <cstring>
#include <deque>
#include <functional>
#include <new>
#include <optional>
#include <queue>
#include <stdexcept>

#include "app/content_rule.h"
#include "app/group_boxes.h"
#include "app/sprite_arena.h"
#include "image/pixel_memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bit i set when pixel i of the eight from pixels is the word background.
unsigned BackgroundBits8(const uint8_t* pixels, uint32_t background)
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

// The cost of cutting grows with the sheet's pixels, whatever the number of
// sprites: pixels only ever turn into background, so the content's box only
// shrinks, every scan resumes where it last stopped, and one visited flag
// per sheet pixel serves every flood fill (a pixel a fill has visited is
// erased with its box and never looked at again).
//
// With --merge, a sprite is every group whose box comes within the merge
// distance of a box already in it, so groups must be known by their boxes
// before any pixel of theirs is near: a sweep down the sheet fills each
// group once and files its box in a GroupBoxes, staying just ahead of the
// rows the cut needs. Every group filed has its visited flags set; a group
// is filled again only when a cut erases part of it and the pieces left
// become groups of their own (with --exact no cut does, and the runs the
// sweep found are kept for the cut). No label per pixel is kept: the flags
// tell filed groups from the rest, so the memory beyond the default's is
// some 100 bytes per group filed and still whole (and, with --exact, 12 per
// run of theirs), which on an ordinary sheet are the groups of a band a
// sprite or two high.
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
    if (_mergeReach >= 0 && _x1 > 0 && _y1 > 0)
      _groupBoxes.emplace(_x1, _y1, _mergeReach);
  }

  // Narrows the view [_x0, _x1) x [_y0, _y1) to the content's bounding box;
  // false when no content is left.
  bool TrimView();
  // Takes out the group at the leftmost content pixel of the view's top
  // row, with --merge the groups joined to it too, and erases its box (with
  // --exact, its pixels). Unless the sprite is smaller than the minimum
  // area, gives a copy of the box, placed where it lay in the sheet, and
  // sets viewBox to the box in view coordinates; otherwise gives a Timg
  // without pixels.
  template <bool EightConnected>
  Timg ExtractSprite(PixelRect& viewBox);

private:
  bool IsContent(int32_t x, int32_t y) const { return _rule.IsContent(Pixel(x, y)); }
  // A content pixel whose visited flag is not yet Mark: one no fill has
  // reached, or with Mark false, one a fill has.
  template <bool Mark = true>
  bool IsFree(int32_t x, int32_t y) const { return _visited.Test(x, y) != Mark && IsContent(x, y); }
  uint8_t* Pixel(int32_t x, int32_t y) const { return _sheet->pixels + y * _sheet->pitch + int64_t{x} * 4; }
  // Queues the start of every run of free pixels in row y from x = from to to.
  template <bool Mark>
  void QueueRuns(int32_t y, int32_t from, int32_t to);
  // An inclusive box, the number of content pixels in it and the group's
  // first pixel in reading order.
  struct TGroup {
    int32_t sx, sy, ex, ey;
    int64_t area;
    TPos first;
  };
  // Fills the group of free pixels at (x, y), setting their visited flags
  // to Mark; with KeepRuns, also keeps its runs.
  template <bool EightConnected, bool Mark = true, bool KeepRuns = false>
  TGroup FillGroup(int32_t x, int32_t y);
  // Copies the box [_sx, _ex] x [_sy, _ey] (unless copy is false), then
  // paints it with the background colour.
  PixmapRef CopyAndEraseBox(bool copy);
  // For the first box of a sheet when it is the whole view, the sheet's one
  // sprite: nothing is cut after it, so instead of a copy it keeps the
  // sheet's own pixels (and the sheet), and the view closes. A sheet of one
  // huge sprite so needs no second block as large as itself.
  PixmapRef TakeWholeView(bool keep);
  // One row's stretch of a group's pixels, inclusive.
  struct TRun {
    int32_t y, left, right;
  };
  // The same for runs alone: the rest of the copy is background, and the
  // rest of the sheet stays.
  PixmapRef CopyAndEraseRuns(bool copy, const std::vector<TRun>& runs);

  // --merge alone.
  // Files every group whose first pixel lies in a row up to row.
  template <bool EightConnected>
  void FileGroupsTo(int32_t row);
  // Files the group, which the sweep found or a cut left; returns its id.
  int32_t FileGroup(const TGroup& group, bool swept);
  // Takes the seed's group out of the files; returns its id.
  int32_t TakeSeedGroup();
  // The first x from x on in row y whose pixel is content and not filed,
  // or _x1.
  int32_t NextUnfiled(int32_t x, int32_t y) const;
  // Takes the seed's group and every group joined to it, setting the box
  // [_sx, _ex] x [_sy, _ey] to the union of theirs; with --exact, gathers
  // their runs in _spriteRuns. Returns their area.
  template <bool EightConnected>
  int64_t TakeJoinedGroups();
  // CopyAndEraseBox for a merged sprite, keeping the filed groups true to
  // the sheet it leaves.
  template <bool EightConnected>
  PixmapRef CopyAndEraseMergedBox(bool copy);
  // Drops the runs of groups gone from _runs.
  void CompactRuns();
  // Gathers the content pixels just outside the box that touch content
  // inside it, and clears the visited flags of their groups.
  template <bool EightConnected>
  void UnmarkCutGroups();
  static TBox BoxOf(const TGroup& g) { return {g.sx, g.sy, g.ex, g.ey}; }
  int64_t KeyOf(TPos p) const { return int64_t{p.y} * _sheet->width + p.x; }

  PixmapRef _sheet;
  ContentRule _rule;
  uint32_t _background;
  int64_t _minArea;
  ResultLimits _limits;
  int64_t _boxPixels = 0; // every box's area so far: the copies and the erase work
  int64_t _kept = 0;
  bool _exact;
  int32_t _mergeReach; // the merge distance + 1, how far past a box a joining box may begin; -1: no merging
  int32_t _x0 = 0, _y0 = 0, _x1, _y1;
  // Where each side's scan resumes: every pixel of the side's current line
  // before the cursor is known to be background.
  int32_t _topCursor = 0, _bottomCursor = 0, _leftCursor = 0, _rightCursor = 0;
  VisitedBits _visited;
  std::vector<TPos> _pending; // starts of runs still to fill
  // With --exact, the runs of the sprite being cut; with --merge too, the
  // runs of every group filed, each group's together.
  std::vector<TRun> _runs;
  SpriteArena _sprites;
  int32_t _sx = 0, _sy = 0, _ex = 0, _ey = 0;

  // --merge alone. Groups are known by ids: indexes into _groups, given
  // again once their group is gone.
  std::optional<GroupBoxes> _groupBoxes; // the boxes of the groups filed and still whole
  std::vector<TGroup> _groups;
  std::vector<int32_t> _freeIds;
  // Every filed group's first pixel and id, to find the seed's group: the
  // group whose first pixel comes first. The sweep files groups in that
  // order already; the pieces a cut leaves are filed out of it. Entries of
  // groups gone stay until they come first.
  using TFirst = std::pair<int64_t, int32_t>;
  std::deque<TFirst> _sweptFirsts;
  std::priority_queue<TFirst, std::vector<TFirst>, std::greater<>> _pieceFirsts;
  int32_t _filedRows = 0;        // rows swept so far
  std::vector<int32_t> _members; // the sprite's groups
  std::vector<int32_t> _found;   // groups a search met
  std::vector<int32_t> _gone;    // groups the cut erases, whole or in part
  std::vector<TPos> _ring;       // pixels just outside the box touching content inside
  // With --exact: where each group's runs lie in _runs, and how many runs
  // there belong to groups gone.
  struct TRunSpan {
    size_t begin, count;
  };
  std::vector<TRunSpan> _runSpans;
  size_t _goneRuns = 0;
  std::vector<TRun> _spriteRuns;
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

template <bool Mark>
void SheetCutter::QueueRuns(int32_t y, int32_t from, int32_t to)
{
  if (y < _y0 || y >= _y1)
    return;
  // Inside a group most of a neighbouring row is flagged already: those
  // pixels are passed over a byte of flags at a time.
  constexpr uint8_t ALL_FLAGGED = Mark ? 0xFF : 0x00;
  const size_t rowStart = _visited.Index(0, y);
  bool inRun = false;
  for (int32_t x = from; x <= to;) {
    const size_t i = rowStart + static_cast<size_t>(x);
    if ((i & 7) == 0 && to - x >= 7 && _visited.Byte(i) == ALL_FLAGGED) {
      inRun = false;
      x += 8;
      continue;
    }
    const bool free = IsFree<Mark>(x, y);
    if (free && !inRun)
      _pending.push_back({x, y});
    inRun = free;
    ++x;
  }
}

// A scanline fill: each popped position grows into the whole run of free
// pixels around it in its row, and the rows above and below are searched
// for the runs that touch it. The group, and so its box, is the same as any
// other fill order gives.
template <bool EightConnected, bool Mark, bool KeepRuns>
SheetCutter::TGroup SheetCutter::FillGroup(int32_t x, int32_t y)
{
  TGroup group{x, y, x, y, 0, {x, y}};
  _pending.push_back({x, y});
  while (!_pending.empty()) {
    const TPos p = _pending.back();
    _pending.pop_back();
    if (_visited.Test(p.x, p.y) == Mark)
      continue; // reached through another run meanwhile
    int32_t left = p.x, right = p.x;
    while (left > _x0 && IsFree<Mark>(left - 1, p.y))
      --left;
    while (right + 1 < _x1 && IsFree<Mark>(right + 1, p.y))
      ++right;
    _visited.SetRun<Mark>(left, right, p.y);
    if constexpr (KeepRuns)
      _runs.push_back({p.y, left, right});
    group.area += right - left + 1;
    group.sx = std::min(group.sx, left);
    group.ex = std::max(group.ex, right);
    if (p.y < group.first.y || (p.y == group.first.y && left < group.first.x))
      group.first = {left, p.y};
    group.sy = std::min(group.sy, p.y);
    group.ey = std::max(group.ey, p.y);
    // With corners connecting, the runs one pixel beyond either end touch too.
    const int32_t from = EightConnected ? std::max(left - 1, _x0) : left;
    const int32_t to = EightConnected ? std::min(right + 1, _x1 - 1) : right;
    QueueRuns<Mark>(p.y - 1, from, to);
    QueueRuns<Mark>(p.y + 1, from, to);
  }
  return group;
}

template <bool EightConnected>
Timg SheetCutter::ExtractSprite(PixelRect& viewBox)
{
  // TrimView left the top scan on the leftmost content pixel of the top row.
  int64_t area = 0;
  if (_mergeReach >= 0) {
    area = TakeJoinedGroups<EightConnected>();
  } else {
    _runs.clear();
    const TGroup seed = _exact ? FillGroup<EightConnected, true, true>(_topCursor, _y0)
                               : FillGroup<EightConnected>(_topCursor, _y0);
    _sx = seed.sx, _sy = seed.sy, _ex = seed.ex, _ey = seed.ey;
    area = seed.area;
  }

  const bool keep = area >= _minArea;
  const bool first = _boxPixels == 0;
  // Counted before the box is copied and erased, so a sheet of nested
  // boxes is refused before it costs anything.
  _boxPixels += int64_t{_ex - _sx + 1} * (_ey - _sy + 1);
  if (_boxPixels > _limits.pixels)
    throw TResultTooLarge::Pixels(_boxPixels, _limits.pixels);
  if (keep && ++_kept > _limits.sprites)
    throw TResultTooLarge::Sprites(_kept, _limits.sprites);
  viewBox = {_sx - _x0, _sy - _y0, _ex - _sx + 1, _ey - _sy + 1};
  PixmapRef pixels;
  if (_exact)
    pixels = CopyAndEraseRuns(keep, _mergeReach >= 0 ? _spriteRuns : _runs);
  else if (_mergeReach >= 0)
    pixels = CopyAndEraseMergedBox<EightConnected>(keep);
  else if (first && _sx == _x0 && _sy == _y0 && _ex == _x1 - 1 && _ey == _y1 - 1)
    pixels = TakeWholeView(keep);
  else
    pixels = CopyAndEraseBox(keep);
  return keep ? Timg::Create(std::move(pixels), _sx, _sy) : Timg{};
}

// The sweep: a group first met in a row is filled whole there, so its first
// pixel in reading order is where the sweep met it. No group filed later can
// reach above that row: a pixel there would have been met before.
template <bool EightConnected>
void SheetCutter::FileGroupsTo(int32_t row)
{
  // Rows outside the view hold no content.
  _filedRows = std::max(_filedRows, _y0);
  for (const int32_t last = std::min(row, _y1 - 1); _filedRows <= last; ++_filedRows) {
    const int32_t y = _filedRows;
    for (int32_t x = NextUnfiled(_x0, y); x < _x1; x = NextUnfiled(x, y)) {
      if (!_exact) {
        FileGroup(FillGroup<EightConnected>(x, y), true);
        continue;
      }
      // With --exact a group stays as it is until it is taken whole, so its
      // runs are kept now instead of filling it again then.
      const size_t begin = _runs.size();
      const int32_t id = FileGroup(FillGroup<EightConnected, true, true>(x, y), true);
      if (static_cast<size_t>(id) >= _runSpans.size())
        _runSpans.resize(static_cast<size_t>(id) + 1);
      _runSpans[id] = {begin, _runs.size() - begin};
    }
  }
}

// Every sheet pixel passes through here once, so where a byte of flags
// starts, its eight pixels are taken together: only a pixel whose flag is
// clear and which differs from the background needs a closer look.
int32_t SheetCutter::NextUnfiled(int32_t x, int32_t y) const
{
  const uint8_t* row = Pixel(0, y);
  const size_t flags = _visited.Index(0, y);
  while (x < _x1) {
    if (((flags + static_cast<size_t>(x)) & 7) == 0) {
      unsigned unfiled = 0;
      for (; x + 8 <= _x1; x += 8) {
        const size_t i = flags + static_cast<size_t>(x);
        unfiled = ~(BackgroundBits8(row + int64_t{x} * 4, _background) | _visited.Byte(i)) & 0xFF;
        if (unfiled != 0)
          break;
      }
      if (x + 8 <= _x1)
        x += __builtin_ctz(unfiled);
      else if (x >= _x1)
        break;
    }
    if (_rule.IsContent(row + int64_t{x} * 4) && !_visited.Test(x, y))
      return x;
    ++x;
  }
  return _x1;
}

int32_t SheetCutter::FileGroup(const TGroup& group, bool swept)
{
  int32_t id = static_cast<int32_t>(_groups.size());
  if (_freeIds.empty()) {
    _groups.push_back(group);
  } else {
    id = _freeIds.back();
    _freeIds.pop_back();
    _groups[id] = group;
  }
  _groupBoxes->Add(id, BoxOf(group));
  if (swept)
    _sweptFirsts.push_back({KeyOf(group.first), id});
  else
    _pieceFirsts.push({KeyOf(group.first), id});
  return id;
}

// The seed is the first content pixel in reading order, so its group is the
// filed group that starts first. Anything else would mean the groups filed
// no longer match the sheet, and cutting on would give wrong sprites or
// never end.
int32_t SheetCutter::TakeSeedGroup()
{
  // An entry whose id has since been given to a group starting elsewhere
  // is as gone as one whose id is free.
  auto gone = [&](const TFirst& entry) {
    return !_groupBoxes->Holds(entry.second) || entry.first != KeyOf(_groups[entry.second].first);
  };
  while (!_sweptFirsts.empty() && gone(_sweptFirsts.front()))
    _sweptFirsts.pop_front();
  while (!_pieceFirsts.empty() && gone(_pieceFirsts.top()))
    _pieceFirsts.pop();
  const bool piece = !_pieceFirsts.empty() && (_sweptFirsts.empty() || _pieceFirsts.top() < _sweptFirsts.front());
  if (!piece && _sweptFirsts.empty())
    throw std::logic_error("the cut lost track of a group");
  const TFirst first = piece ? _pieceFirsts.top() : _sweptFirsts.front();
  if (first.first != KeyOf({_topCursor, _y0}))
    throw std::logic_error("the cut lost track of a group");
  if (piece)
    _pieceFirsts.pop();
  else
    _sweptFirsts.pop_front();
  _groupBoxes->Remove(first.second);
  return first.second;
}

// Boxes at most N pixels apart, across and down, join: a box grown by
// N + 1 on every side overlaps exactly those. Joining goes from box to box,
// never through the growing union, which may cover ground no group is near.
template <bool EightConnected>
int64_t SheetCutter::TakeJoinedGroups()
{
  FileGroupsTo<EightConnected>(_y0);
  _members.assign(1, TakeSeedGroup());
  for (size_t i = 0; i < _members.size(); ++i) {
    const TBox box = BoxOf(_groups[_members[i]]);
    // Every box that overlaps the grown one starts in a row filed by now.
    FileGroupsTo<EightConnected>(static_cast<int32_t>(std::min<int64_t>(int64_t{box.ey} + _mergeReach, _y1)));
    _found.clear();
    _groupBoxes->FindOverlapping(Grown(box, _mergeReach), _found);
    for (const int32_t id : _found) {
      _groupBoxes->Remove(id);
      _members.push_back(id);
    }
  }

  int64_t area = 0;
  const TGroup& seed = _groups[_members[0]];
  _sx = seed.sx, _sy = seed.sy, _ex = seed.ex, _ey = seed.ey;
  for (const int32_t id : _members) {
    const TGroup& group = _groups[id];
    area += group.area;
    _sx = std::min(_sx, group.sx), _ex = std::max(_ex, group.ex);
    _sy = std::min(_sy, group.sy), _ey = std::max(_ey, group.ey);
  }
  if (_exact) {
    _spriteRuns.clear();
    for (const int32_t id : _members) {
      const TRunSpan span = _runSpans[id];
      _spriteRuns.insert(_spriteRuns.end(), _runs.begin() + static_cast<ptrdiff_t>(span.begin),
                         _runs.begin() + static_cast<ptrdiff_t>(span.begin + span.count));
      _goneRuns += span.count;
    }
    _freeIds.insert(_freeIds.end(), _members.begin(), _members.end());
    if (_goneRuns > _runs.size() / 2)
      CompactRuns();
  }
  return area;
}

// Keeps the runs of the groups still filed alone, so the runs kept never
// take more than twice what those groups need.
void SheetCutter::CompactRuns()
{
  std::vector<TRun> kept;
  kept.reserve(_runs.size() - _goneRuns);
  for (size_t id = 0; id < _runSpans.size(); ++id) {
    if (!_groupBoxes->Holds(static_cast<int32_t>(id)))
      continue;
    TRunSpan& span = _runSpans[id];
    const auto from = _runs.begin() + static_cast<ptrdiff_t>(span.begin);
    span.begin = kept.size();
    kept.insert(kept.end(), from, from + static_cast<ptrdiff_t>(span.count));
  }
  _runs.swap(kept);
  _goneRuns = 0;
}

// The union box may hold other groups, whole or in part. Whole ones go with
// it; one it cuts is replaced by the pieces left outside, found again from
// the pixels next to the box: each piece touched the box, or it would not
// have been part of the group.
template <bool EightConnected>
PixmapRef SheetCutter::CopyAndEraseMergedBox(bool copy)
{
  _gone.assign(_members.begin(), _members.end());
  _ring.clear();
  // One group alone: whatever overlaps its box would have joined it.
  if (_members.size() > 1) {
    _found.clear();
    _groupBoxes->FindOverlapping({_sx, _sy, _ex, _ey}, _found);
    bool crossing = false;
    for (const int32_t id : _found) {
      const TGroup& g = _groups[id];
      if (g.sx >= _sx && g.ex <= _ex && g.sy >= _sy && g.ey <= _ey) {
        _groupBoxes->Remove(id);
        _gone.push_back(id);
      } else {
        crossing = true;
      }
    }
    if (crossing) {
      UnmarkCutGroups<EightConnected>();
      // A group the box cuts has had all its flags cleared, its first
      // pixel's too.
      for (const int32_t id : _found)
        if (_groupBoxes->Holds(id) && !_visited.Test(_groups[id].first.x, _groups[id].first.y)) {
          _groupBoxes->Remove(id);
          _gone.push_back(id);
        }
    }
  }
  PixmapRef sprite = CopyAndEraseBox(copy);
  _freeIds.insert(_freeIds.end(), _gone.begin(), _gone.end());
  for (const TPos p : _ring)
    if (!_visited.Test(p.x, p.y))
      FileGroup(FillGroup<EightConnected>(p.x, p.y), false);
  return sprite;
}

template <bool EightConnected>
void SheetCutter::UnmarkCutGroups()
{
  // With corners connecting, a pixel touches the box along its side and at
  // its corners too.
  constexpr int32_t e = EightConnected ? 1 : 0;
  auto touch = [&](int32_t x, int32_t y, int32_t ix, int32_t iy, bool across) {
    if (!IsContent(x, y))
      return;
    for (int32_t d = -e; d <= e; ++d) {
      const int32_t tx = across ? ix + d : ix, ty = across ? iy : iy + d;
      if (tx >= _sx && tx <= _ex && ty >= _sy && ty <= _ey && IsContent(tx, ty)) {
        _ring.push_back({x, y});
        if (_visited.Test(x, y))
          FillGroup<EightConnected, false>(x, y);
        return;
      }
    }
  };
  // The rows above and below, corners included; the columns beside.
  for (int32_t x = std::max(_sx - e, _x0); x <= std::min(_ex + e, _x1 - 1); ++x) {
    if (_sy - 1 >= _y0)
      touch(x, _sy - 1, x, _sy, true);
    if (_ey + 1 < _y1)
      touch(x, _ey + 1, x, _ey, true);
  }
  for (int32_t y = _sy; y <= _ey; ++y) {
    if (_sx - 1 >= _x0)
      touch(_sx - 1, y, _sx, y, false);
    if (_ex + 1 < _x1)
      touch(_ex + 1, y, _ex, y, false);
  }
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

PixmapRef SheetCutter::TakeWholeView(bool keep)
{
  PixmapRef sprite;
  if (keep) {
    sprite = TPixmap::CreateStatic(Pixel(_sx, _sy), _ex - _sx + 1, _ey - _sy + 1, _sheet->pitch, FORMAT_RGBA8888);
    sprite->_source = _sheet;
  }
  _x0 = _x1; // nothing is left to cut
  return sprite;
}

PixmapRef SheetCutter::CopyAndEraseRuns(bool copy, const std::vector<TRun>& runs)
{
  const int32_t w = _ex - _sx + 1, h = _ey - _sy + 1;
  PixmapRef sprite = copy ? _sprites.Create(w, h) : nullptr;
  if (sprite)
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = sprite->PixelPtr(0, y);
      for (int32_t x = 0; x < w; ++x, row += 4)
        std::memcpy(row, &_background, 4);
    }
  for (const TRun& run : runs) {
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
