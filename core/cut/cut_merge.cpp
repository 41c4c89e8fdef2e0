#include "core/cut/cut_merge.h"

#include <algorithm>
#include <stdexcept>

MergingCutter::MergingCutter(PixmapRef sheet, uint32_t colour, const CutOptions& options)
    : _fill(std::move(sheet), colour, options.alphaThreshold, options.tolerance),
      _tally(options.minArea, options.limits),
      _exact(options.exact),
      _groupLimit(options.limits.sprites),
      _mergeReach(options.merge + 1),
      _width(_fill.view().x1)
{
  _fill.LimitRuns(options.limits.runs);
  if (_fill.view().x1 > 0 && _fill.view().y1 > 0)
    _groupBoxes.emplace(_fill.view().x1, _fill.view().y1, _mergeReach);
}

template <bool EightConnected>
Sprite MergingCutter::ExtractSprite(PixelRect& viewBox)
{
  const int64_t area = TakeJoinedGroups<EightConnected>();
  const bool first = _tally.Empty();
  viewBox = _fill.InView(_box);
  const bool keep = _tally.Add(viewBox.w, viewBox.h, area);
  // A first sprite as large as the view keeps the sheet's own pixels, as
  // without --merge: nothing is left to cut after it.
  PixmapRef pixels = _exact                                ? _fill.CopyAndEraseRuns(_box, _spriteRuns, keep)
                     : first && _fill.IsWholeView(_box) ? _fill.TakeWholeView(_box, keep)
                                                        : CopyAndEraseMergedBox<EightConnected>(keep);
  return keep ? Sprite::Create(std::move(pixels), _box.sx, _box.sy) : Sprite{};
}

// The sweep: a group first met in a row is filled whole there, so its first
// pixel in reading order is where the sweep met it. No group the sweep files
// later can reach above that row: a pixel there would have been met before.
template <bool EightConnected>
void MergingCutter::FileGroupsTo(int32_t row)
{
  const SheetFill::View& view = _fill.view();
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

int32_t MergingCutter::FileGroup(const Group& group, bool swept)
{
  int32_t id = static_cast<int32_t>(_groups.size());
  if (_freeIds.empty()) {
    // Ids are given again once free, so the records never outgrow the
    // groups held at once: counting new ids bounds the bookkeeping.
    if (static_cast<int64_t>(_groups.size()) >= _groupLimit)
      throw ResultTooLarge::Groups(static_cast<int64_t>(_groups.size()) + 1, _groupLimit);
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
  auto gone = [&](const FirstPixel& entry) {
    return !_groupBoxes->Holds(entry.second) || entry.first != KeyOf(_groups[entry.second].first);
  };
  while (!_sweptFirsts.empty() && gone(_sweptFirsts.front()))
    _sweptFirsts.pop_front();
  while (!_pieceFirsts.empty() && gone(_pieceFirsts.top()))
    _pieceFirsts.pop();
  const bool piece = !_pieceFirsts.empty() && (_sweptFirsts.empty() || _pieceFirsts.top() < _sweptFirsts.front());
  if (!piece && _sweptFirsts.empty())
    throw std::logic_error("the cut lost track of a group");
  const FirstPixel first = piece ? _pieceFirsts.top() : _sweptFirsts.front();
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
  _box = _groups[_members[0]].box;
  for (size_t i = 0; i < _members.size(); ++i) {
    const Box box = _groups[_members[i]].box;
    // Every box that overlaps the grown one starts in a row filed by now.
    FileGroupsTo<EightConnected>(
        static_cast<int32_t>(std::min<int64_t>(int64_t{box.ey} + _mergeReach, _fill.view().y1)));
    _found.clear();
    _groupBoxes->FindOverlapping(Grown(box, _mergeReach), _found);
    for (const int32_t id : _found) {
      _groupBoxes->Remove(id);
      _members.push_back(id);
      // The sprite's box only grows: once it passes the pixel limit the
      // sheet is refused, before the rest of its groups are filed.
      const Box& joined = _groups[id].box;
      _box.sx = std::min(_box.sx, joined.sx), _box.ex = std::max(_box.ex, joined.ex);
      _box.sy = std::min(_box.sy, joined.sy), _box.ey = std::max(_box.ey, joined.ey);
      _tally.Check(int64_t{_box.ex} - _box.sx + 1, int64_t{_box.ey} - _box.sy + 1);
    }
  }

  int64_t area = 0;
  for (const int32_t id : _members)
    area += _groups[id].area;
  if (_exact) {
    _spriteRuns.clear();
    for (const int32_t id : _members) {
      const RunSpan span = _runSpans[id];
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
  std::vector<Run> kept;
  kept.reserve(_runs.size() - _goneRuns);
  for (size_t id = 0; id < _runSpans.size(); ++id) {
    if (!_groupBoxes->Holds(static_cast<int32_t>(id)))
      continue;
    RunSpan& span = _runSpans[id];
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
      const Box& g = _groups[id].box;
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
  for (const Pos p : _ring)
    if (!_fill.IsVisited(p.x, p.y))
      FileGroup(_fill.FillGroup<EightConnected>(p.x, p.y), false);
  return sprite;
}

template <bool EightConnected>
void MergingCutter::UnmarkCutGroups()
{
  const SheetFill::View& view = _fill.view();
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

template Sprite MergingCutter::ExtractSprite<false>(PixelRect& viewBox);
template Sprite MergingCutter::ExtractSprite<true>(PixelRect& viewBox);
