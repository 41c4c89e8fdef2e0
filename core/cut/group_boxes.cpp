#include "core/cut/group_boxes.h"

#include <new>

#include "image/pixel_memory.h"

GroupBoxes::GroupBoxes(int32_t width, int32_t height, int32_t reach) : _width(width), _height(height)
{
  // Buckets of 4 pixels keep specks and noise few to a bucket; no finer,
  // so the heads take at most a twelfth of the sheet's RGBA bytes.
  int32_t shift = 2;
  while ((int64_t{1} << shift) < reach)
    ++shift;
  const int64_t side = std::max(width, height);
  size_t buckets = 0;
  for (;; ++shift) {
    const int32_t columns = ((width - 1) >> shift) + 1, rows = ((height - 1) >> shift) + 1;
    _levels.push_back({shift, columns, rows, buckets, 0});
    buckets += static_cast<size_t>(columns) * static_cast<size_t>(rows);
    if ((int64_t{1} << shift) >= side)
      break; // one bucket holds the whole sheet
  }
  _headBytes = buckets * sizeof(int32_t);
  _heads = reinterpret_cast<int32_t*>(AllocateZeroedBlock(_headBytes));
  if (!_heads)
    throw std::bad_alloc();
}

GroupBoxes::~GroupBoxes()
{
  FreePixelBlock(reinterpret_cast<uint8_t*>(_heads), _headBytes);
}

void GroupBoxes::Add(int32_t id, const Box& box)
{
  // The links of every box sit in one array of int32 indexes.
  if (id >= INT32_MAX / SLOTS)
    throw std::bad_alloc();
  if (id >= static_cast<int32_t>(_levelOf.size())) {
    const size_t size = static_cast<size_t>(id) + 1;
    _levelOf.resize(size, -1);
    _boxes.resize(size);
    _seen.resize(size, 0);
    _links.resize(size * SLOTS);
  }
  const int64_t side = std::max(box.ex - box.sx, box.ey - box.sy) + 1;
  size_t level = 0;
  while (level + 1 < _levels.size() && (int64_t{1} << _levels[level].shift) < side)
    ++level;
  _levelOf[id] = static_cast<int8_t>(level);
  _boxes[id] = box;
  ++_levels[level].held;
  int32_t slot = id * SLOTS;
  ForEachBucket(_levels[level], box, [&](size_t bucket) {
    const int32_t head = Head(bucket);
    _links[slot] = {-1, head};
    if (head >= 0)
      _links[head].prev = slot;
    SetHead(bucket, slot++);
  });
}

void GroupBoxes::Remove(int32_t id)
{
  Level& level = _levels[_levelOf[id]];
  _levelOf[id] = -1;
  --level.held;
  int32_t slot = id * SLOTS;
  ForEachBucket(level, _boxes[id], [&](size_t bucket) {
    const Link link = _links[slot++];
    if (link.prev >= 0)
      _links[link.prev].next = link.next;
    else
      SetHead(bucket, link.next);
    if (link.next >= 0)
      _links[link.next].prev = link.prev;
  });
}

void GroupBoxes::FindOverlapping(const Box& area, std::vector<int32_t>& found)
{
  if (area.sx >= _width || area.sy >= _height || area.ex < 0 || area.ey < 0)
    return;
  if (++_search == 0) { // after four billion searches, start the count again
    std::fill(_seen.begin(), _seen.end(), 0);
    _search = 1;
  }
  for (const Level& level : _levels) {
    if (level.held == 0)
      continue;
    ForEachBucket(level, area, [&](size_t bucket) {
      for (int32_t slot = Head(bucket); slot >= 0; slot = _links[slot].next) {
        const int32_t id = slot / SLOTS;
        if (_seen[id] == _search)
          continue; // met in another bucket already
        _seen[id] = _search;
        if (Overlaps(_boxes[id], area))
          found.push_back(id);
      }
    });
  }
}
