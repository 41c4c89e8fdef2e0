#include "app/cut.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <queue>
#include <stdexcept>

#include "app/group_boxes.h"
#include "app/sheet_fill.h"

namespace {

// The cut without --merge: every group is a sprite of its own. The seed's
// group is filled and its box erased (with --exact, its runs), so every
// pixel a fill takes is gone before the next fill, and the one block of
// visited flags serves them all without ever being cleared.
class GroupCutter {
public:
  GroupCutter(PixmapRef sheet, uint32_t colour, const CutOptions& options)
      : _fill(std::move(sheet), colour, options.alphaThreshold, options.tolerance),
        _tally(options.minArea, options.limits),
        _exact(options.exact)
  {
  }

  // Narrows the view to the content's box; false when no content is left.
  bool TrimView() { return _fill.TrimView(); }
  // Takes out the group at the leftmost content pixel of the view's top
  // row and erases its box (with --exact, its pixels). Unless the sprite is
  // smaller than the minimum area, gives a copy of the box, placed where it
  // lay in the sheet, and sets viewBox to the box in view coordinates;
  // otherwise gives a Timg without pixels.
  template <bool EightConnected>
  Timg ExtractSprite(PixelRect& viewBox);

private:
  SheetFill _fill;
  CutTally _tally;
  bool _exact;
  std::vector<TRun> _runs; // with --exact, the runs of the sprite being cut
};

template <bool EightConnected>
Timg GroupCutter::ExtractSprite(PixelRect& viewBox)
{
  // TrimView left the seed on the leftmost content pixel of the top row.
  const TPos seed = _fill.Seed();
  _runs.clear();
  const TGroup group = _exact ? _fill.FillGroup<EightConnected>(seed.x, seed.y, _runs)
                              : _fill.FillGroup<EightConnected>(seed.x, seed.y);
  const bool first = _tally.Empty();
  viewBox = _fill.InView(group.box);
  const bool keep = _tally.Add(viewBox.w, viewBox.h, group.area);
  PixmapRef pixels;
  if (_exact)
    pixels = _fill.CopyAndEraseRuns(group.box, _runs, keep);
  else if (first && _fill.IsWholeView(group.box))
    pixels = _fill.TakeWholeView(group.box, keep);
  else
    pixels = _fill.CopyAndEraseBox(group.box, keep);
  return keep ? Timg::Create(std::move(pixels), group.box.sx, group.box.sy) : Timg{};
}

// With --merge: a sprite is every group whose box comes within the
// merge distance of a box already in it, so groups must be known by their
// boxes before any pixel of theirs is near. A sweep down the sheet fills
// each group once and files its box in a GroupBoxes, staying just ahead of
// the rows the cut needs.
//
// What the files keep true between sprites, on top of the fill core's rules
// (sheet_fill.h):
// - Every group filed is whole and as the sheet holds it: its pixels carry
//   set visited flags, and its box, area and first pixel are its own. A
//   content pixel with a clear flag belongs to no filed group.
// - Every group with a pixel in a row the sweep has passed is filed. The
//   sweep fills a group where it first meets it, at the group's first pixel
//   in reading order, so it files groups in the order of their first
//   pixels; the pieces a cut leaves are filed out of that order.
// - A group is filled again only when a cut erases part of it: its flags
//   are cleared and the pieces left outside the box are filed as groups of
//   their own. With --exact no cut does, and the runs the sweep found are
//   kept for the cut.
// - The seed, the first content pixel in reading order, is the first pixel
//   of the filed group that starts first; anything else is a lost group and
//   stops the cut.
//
// No label per pixel is kept: the flags tell filed groups from the rest, so
// the memory beyond the default cut's is some 100 bytes per group filed and
// still whole (and, with --exact, 12 per run of theirs), which on an
// ordinary sheet are the groups of a band a sprite or two high.
class MergingCutter {
public:
  // The sheet must be RGBA8888; it is erased in place. options.merge >= 0.
  MergingCutter(PixmapRef sheet, uint32_t colour, const CutOptions& options);

  // Narrows the view to the content's box; false when no content is left.
  bool TrimView() { return _fill.TrimView(); }
  // Takes out the group at the leftmost content pixel of the view's top
  // row and every group joined to it, and erases their box (with --exact,
  // their pixels). Unless the sprite is smaller than the minimum area,
  // gives a copy of the box, placed where it lay in the sheet, and sets
  // viewBox to the box in view coordinates; otherwise gives a Timg without
  // pixels.
  template <bool EightConnected>
  Timg ExtractSprite(PixelRect& viewBox);

private:
  // Files every group whose first pixel lies in a row up to row.
  template <bool EightConnected>
  void FileGroupsTo(int32_t row);
  // Files the group, which the sweep found or a cut left; returns its id.
  int32_t FileGroup(const TGroup& group, bool swept);
  // Takes the seed's group out of the files; returns its id.
  int32_t TakeSeedGroup();
  // Takes the seed's group and every group joined to it, setting _box to
  // the union of theirs; with --exact, gathers their runs in _spriteRuns.
  // Returns their area.
  template <bool EightConnected>
  int64_t TakeJoinedGroups();
  // CopyAndEraseBox for the sprite's box, keeping the filed groups true to
  // the sheet it leaves.
  template <bool EightConnected>
  PixmapRef CopyAndEraseMergedBox(bool copy);
  // Drops the runs of groups gone from _runs.
  void CompactRuns();
  // Gathers the content pixels just outside the box that touch content
  // inside it, and clears the visited flags of their groups.
  template <bool EightConnected>
  void UnmarkCutGroups();
  int64_t KeyOf(TPos p) const { return int64_t{p.y} * _width + p.x; }

  SheetFill _fill;
  CutTally _tally;
  bool _exact;
  int32_t _mergeReach; // the merge distance + 1, how far past a box a joining box may begin
  int32_t _width;      // the sheet's
  TBox _box{};         // the sprite's

  // Groups are known by ids: indexes into _groups, given again once their
  // group is gone.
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
  // With --exact: the runs of every group filed, each group's together;
  // where each group's runs lie in _runs, and how many runs there belong
  // to groups gone; and the runs of the sprite being cut.
  std::vector<TRun> _runs;
  struct TRunSpan {
    size_t begin, count;
  };
  std::vector<TRunSpan> _runSpans;
  size_t _goneRuns = 0;
  std::vector<TRun> _spriteRuns;
};

MergingCutter::MergingCutter(PixmapRef sheet, uint32_t colour, const CutOptions& options)
    : _fill(std::move(sheet), colour, options.alphaThreshold, options.tolerance),
      _tally(options.minArea, options.limits),
      _exact(options.exact),
      _mergeReach(options.merge + 1),
      _width(_fill.view().x1)
{
  if (_fill.view().x1 > 0 && _fill.view().y1 > 0)
    _groupBoxes.emplace(_fill.view().x1, _fill.view().y1, _mergeReach);
}

template <bool EightConnected>
Timg MergingCutter::ExtractSprite(PixelRect& viewBox)
{
  const int64_t area = TakeJoinedGroups<EightConnected>();
  viewBox = _fill.InView(_box);
  const bool keep = _tally.Add(viewBox.w, viewBox.h, area);
  PixmapRef pixels =
      _exact ? _fill.CopyAndEraseRuns(_box, _spriteRuns, keep) : CopyAndEraseMergedBox<EightConnected>(keep);
  return keep ? Timg::Create(std::move(pixels), _box.sx, _box.sy) : Timg{};
}

// The sweep: a group first met in a row is filled whole there, so its first
// pixel in reading order is where the sweep met it. No group the sweep files
// later can reach above that row: a pixel there would have been met before.
template <bool EightConnected>
void MergingCutter::FileGroupsTo(int32_t row)
{
  const SheetFill::TView& view = _fill.view();
  // Rows outside the view hold no content.
  _filedRows = std::max(_filedRows, view.y0);
  for (const int32_t last = std::min(row, view.y1 - 1); _filedRows <= last; ++_filedRows) {
    const int32_t y = _filedRows;
    for (int32_t x = _fill.NextUnvisited(view.x0, y); x < view.x1; x = _fill.NextUnvisited(x, y)) {
      if (!_exact) {
        FileGroup(_fill.FillGroup<EightConnected>(x, y), true);
        continue;
      }
      // With --exact a group stays as it is until it is taken whole, so its
      // runs are kept now instead of filling it again then.
      const size_t begin = _runs.size();
      const int32_t id = FileGroup(_fill.FillGroup<EightConnected>(x, y, _runs), true);
      if (static_cast<size_t>(id) >= _runSpans.size())
        _runSpans.resize(static_cast<size_t>(id) + 1);
      _runSpans[id] = {begin, _runs.size() - begin};
    }
  }
}

int32_t MergingCutter::FileGroup(const TGroup& group, bool swept)
{
  int32_t id = static_cast<int32_t>(_groups.size());
  if (_freeIds.empty()) {
    _groups.push_back(group);
  } else {
    id = _freeIds.back();
    _freeIds.pop_back();
    _groups[id] = group;
  }
  _groupBoxes->Add(id, group.box);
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
int32_t MergingCutter::TakeSeedGroup()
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
  if (first.first != KeyOf(_fill.Seed()))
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
int64_t MergingCutter::TakeJoinedGroups()
{
  FileGroupsTo<EightConnected>(_fill.view().y0);
  _members.assign(1, TakeSeedGroup());
  for (size_t i = 0; i < _members.size(); ++i) {
    const TBox box = _groups[_members[i]].box;
    // Every box that overlaps the grown one starts in a row filed by now.
    FileGroupsTo<EightConnected>(
        static_cast<int32_t>(std::min<int64_t>(int64_t{box.ey} + _mergeReach, _fill.view().y1)));
    _found.clear();
    _groupBoxes->FindOverlapping(Grown(box, _mergeReach), _found);
    for (const int32_t id : _found) {
      _groupBoxes->Remove(id);
      _members.push_back(id);
    }
  }

  int64_t area = 0;
  _box = _groups[_members[0]].box;
  for (const int32_t id : _members) {
    const TGroup& group = _groups[id];
    area += group.area;
    _box.sx = std::min(_box.sx, group.box.sx), _box.ex = std::max(_box.ex, group.box.ex);
    _box.sy = std::min(_box.sy, group.box.sy), _box.ey = std::max(_box.ey, group.box.ey);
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
void MergingCutter::CompactRuns()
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
PixmapRef MergingCutter::CopyAndEraseMergedBox(bool copy)
{
  _gone.assign(_members.begin(), _members.end());
  _ring.clear();
  // One group alone: whatever overlaps its box would have joined it.
  if (_members.size() > 1) {
    _found.clear();
    _groupBoxes->FindOverlapping(_box, _found);
    bool crossing = false;
    for (const int32_t id : _found) {
      const TBox& g = _groups[id].box;
      if (g.sx >= _box.sx && g.ex <= _box.ex && g.sy >= _box.sy && g.ey <= _box.ey) {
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
        if (_groupBoxes->Holds(id) && !_fill.IsVisited(_groups[id].first.x, _groups[id].first.y)) {
          _groupBoxes->Remove(id);
          _gone.push_back(id);
        }
    }
  }
  PixmapRef sprite = _fill.CopyAndEraseBox(_box, copy);
  _freeIds.insert(_freeIds.end(), _gone.begin(), _gone.end());
  for (const TPos p : _ring)
    if (!_fill.IsVisited(p.x, p.y))
      FileGroup(_fill.FillGroup<EightConnected>(p.x, p.y), false);
  return sprite;
}

template <bool EightConnected>
void MergingCutter::UnmarkCutGroups()
{
  const SheetFill::TView& view = _fill.view();
  // With corners connecting, a pixel touches the box along its side and at
  // its corners too.
  constexpr int32_t e = EightConnected ? 1 : 0;
  auto touch = [&](int32_t x, int32_t y, int32_t ix, int32_t iy, bool across) {
    if (!_fill.IsContent(x, y))
      return;
    for (int32_t d = -e; d <= e; ++d) {
      const int32_t tx = across ? ix + d : ix, ty = across ? iy : iy + d;
      if (tx >= _box.sx && tx <= _box.ex && ty >= _box.sy && ty <= _box.ey && _fill.IsContent(tx, ty)) {
        _ring.push_back({x, y});
        if (_fill.IsVisited(x, y))
          _fill.FillGroup<EightConnected, false>(x, y);
        return;
      }
    }
  };
  // The rows above and below, corners included; the columns beside.
  for (int32_t x = std::max(_box.sx - e, view.x0); x <= std::min(_box.ex + e, view.x1 - 1); ++x) {
    if (_box.sy - 1 >= view.y0)
      touch(x, _box.sy - 1, x, _box.sy, true);
    if (_box.ey + 1 < view.y1)
      touch(x, _box.ey + 1, x, _box.ey, true);
  }
  for (int32_t y = _box.sy; y <= _box.ey; ++y) {
    if (_box.sx - 1 >= view.x0)
      touch(_box.sx - 1, y, _box.sx, y, false);
    if (_box.ex + 1 < view.x1)
      touch(_box.ex + 1, y, _box.ex, y, false);
  }
}

// Hands every kept sprite on until only background is left.
template <typename Cutter>
void CutAll(Cutter& cutter, bool eightConnected, const SpriteSink& sink)
{
  PixelRect viewBox;
  while (cutter.TrimView()) {
    Timg sprite = eightConnected ? cutter.template ExtractSprite<true>(viewBox)
                                 : cutter.template ExtractSprite<false>(viewBox);
    if (sprite.p)
      sink(std::move(sprite), viewBox);
  }
}

} // namespace

void CutSprites(uint32_t colour, PixmapRef sheet, const CutOptions& options, const SpriteSink& sink)
{
  if (sheet->format != FORMAT_RGBA8888)
    sheet = sheet->Convert(FORMAT_RGBA8888);
  if (options.merge >= 0) {
    MergingCutter cutter(std::move(sheet), colour, options);
    CutAll(cutter, options.eightConnected, sink);
  } else {
    GroupCutter cutter(std::move(sheet), colour, options);
    CutAll(cutter, options.eightConnected, sink);
  }
}

std::vector<Timg> CutSprites(uint32_t colour, PixmapRef sheet, const CutOptions& options)
{
  std::vector<Timg> sprites;
  CutSprites(colour, std::move(sheet), options, [&](Timg sprite, const PixelRect&) { sprites.push_back(std::move(sprite)); });
  return sprites;
}
