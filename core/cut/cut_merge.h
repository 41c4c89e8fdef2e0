#pragma once
// The cut with --merge: a sprite is every group whose box comes within the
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
// ordinary sheet are the groups of a band a sprite or two high. A sheet
// that would have more groups filed at once than it may give sprites is
// refused as the sweep finds them (ResultTooLarge), and so is one whose
// sprite's box passes the pixel limit while its groups join.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <queue>
#include <vector>

#include "core/cut/cut.h"
#include "core/cut/group_boxes.h"
#include "core/cut/sheet_fill.h"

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
  // viewBox to the box in view coordinates; otherwise gives a Sprite without
  // pixels.
  template <bool EightConnected>
  Sprite ExtractSprite(PixelRect& viewBox);

private:
  // Files every group whose first pixel lies in a row up to row.
  template <bool EightConnected>
  void FileGroupsTo(int32_t row);
  // Files the group, which the sweep found or a cut left; returns its id.
  int32_t FileGroup(const Group& group, bool swept);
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
  int64_t KeyOf(Pos p) const { return int64_t{p.y} * _width + p.x; }

  SheetFill _fill;
  CutTally _tally;
  bool _exact;
  int64_t _groupLimit; // the most groups filed at once
  int32_t _mergeReach; // the merge distance + 1, how far past a box a joining box may begin
  int32_t _width;      // the sheet's
  Box _box{};         // the sprite's

  // Groups are known by ids: indexes into _groups, given again once their
  // group is gone.
  std::optional<GroupBoxes> _groupBoxes; // the boxes of the groups filed and still whole
  std::vector<Group> _groups;
  std::vector<int32_t> _freeIds;
  // Every filed group's first pixel and id, to find the seed's group: the
  // group whose first pixel comes first. The sweep files groups in that
  // order already; the pieces a cut leaves are filed out of it. Entries of
  // groups gone stay until they come first.
  using FirstPixel = std::pair<int64_t, int32_t>;
  std::deque<FirstPixel> _sweptFirsts;
  std::priority_queue<FirstPixel, std::vector<FirstPixel>, std::greater<>> _pieceFirsts;
  int32_t _filedRows = 0;        // rows swept so far
  std::vector<int32_t> _members; // the sprite's groups
  std::vector<int32_t> _found;   // groups a search met
  std::vector<int32_t> _gone;    // groups the cut erases, whole or in part
  std::vector<Pos> _ring;       // pixels just outside the box touching content inside
  // With --exact: the runs of every group filed, each group's together;
  // where each group's runs lie in _runs, and how many runs there belong
  // to groups gone; and the runs of the sprite being cut.
  std::vector<Run> _runs;
  struct RunSpan {
    size_t begin, count;
  };
  std::vector<RunSpan> _runSpans;
  size_t _goneRuns = 0;
  std::vector<Run> _spriteRuns;
};

extern template Sprite MergingCutter::ExtractSprite<false>(PixelRect& viewBox);
extern template Sprite MergingCutter::ExtractSprite<true>(PixelRect& viewBox);
