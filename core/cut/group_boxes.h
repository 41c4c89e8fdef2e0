#pragma once
// The boxes of a sheet's groups, for --merge: which of them come near a
// box, found without comparing every pair. The boxes sit in a hierarchy of
// grids whose buckets double in side from level to level; a box goes to the
// first level whose buckets are at least as wide and high as it is, so it
// lies in at most 2 x 2 buckets there, and a search looks at the buckets its
// area covers on every level that holds boxes. Nested frames, a sheet-wide
// border and specks all cost a few registrations each.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/box.h"

inline bool Overlaps(const Box& a, const Box& b)
{
  return a.sx <= b.ex && b.sx <= a.ex && a.sy <= b.ey && b.sy <= a.ey;
}

// The box grown by by on every side, as far as int32_t reaches.
inline Box Grown(const Box& box, int32_t by)
{
  auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {clamp(int64_t{box.sx} - by), clamp(int64_t{box.sy} - by), clamp(int64_t{box.ex} + by),
          clamp(int64_t{box.ey} + by)};
}

class GroupBoxes {
public:
  // Boxes within a width x height sheet. Searches reach at most reach past
  // a box: the finest buckets are no narrower, so a search covers few.
  GroupBoxes(int32_t width, int32_t height, int32_t reach);
  ~GroupBoxes();
  GroupBoxes(const GroupBoxes&) = delete;
  GroupBoxes& operator=(const GroupBoxes&) = delete;

  // Holds box under id, which the caller chooses (ids are indexes into the
  // caller's own records, so they should stay small) and may give again
  // after Remove.
  void Add(int32_t id, const Box& box);
  void Remove(int32_t id);
  bool Holds(int32_t id) const { return id < static_cast<int32_t>(_levelOf.size()) && _levelOf[id] >= 0; }

  // Appends the id of every box held that overlaps area, each once.
  void FindOverlapping(const Box& area, std::vector<int32_t>& found);

private:
  struct Level {
    int32_t shift; // buckets are 1 << shift pixels a side
    int32_t columns, rows;
    size_t firstBucket;
    int64_t held; // boxes at this level; a search skips empty levels
  };
  // A box's registration in one bucket, linked both ways so that removing
  // it costs the same however full the bucket; -1 ends a list.
  struct Link {
    int32_t prev, next;
  };
  // Each box has four registration slots, id * 4 to id * 4 + 3.
  static constexpr int32_t SLOTS = 4;

  // The buckets of level covering box, clipped to the sheet, row by row.
  int32_t Head(size_t bucket) const { return _heads[bucket] - 1; }
  void SetHead(size_t bucket, int32_t slot) { _heads[bucket] = slot + 1; }

  template <typename Visit>
  void ForEachBucket(const Level& level, const Box& box, Visit&& visit) const
  {
    const int32_t c0 = std::max(box.sx, 0) >> level.shift, c1 = std::min(box.ex, _width - 1) >> level.shift;
    const int32_t r0 = std::max(box.sy, 0) >> level.shift, r1 = std::min(box.ey, _height - 1) >> level.shift;
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c)
        visit(level.firstBucket + static_cast<size_t>(r) * static_cast<size_t>(level.columns) + static_cast<size_t>(c));
  }

  int32_t _width, _height;
  std::vector<Level> _levels;
  // Every bucket's first registration + 1 (0: none). The block is mapped
  // lazily, so the fine levels that sheets of large sprites never use cost
  // nothing.
  int32_t* _heads = nullptr;
  size_t _headBytes = 0;
  std::vector<Link> _links;
  std::vector<Box> _boxes;
  std::vector<int8_t> _levelOf; // by id; -1: not held
  std::vector<uint32_t> _seen;  // by id: the last search that met the box
  uint32_t _search = 0;
};
