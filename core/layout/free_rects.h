#pragma once
// One page's free space for the free-rectangle packers (core/layout/layout_maxrects.h
// packs one page, core/layout/layout_pages.h many): the list of its largest empty
// rectangles, which overlap. A box goes into one of them at its top-left
// corner, chosen by a rule, and every free rectangle it cuts is split into
// the parts left around it.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "core/layout/layout_maxrects.h"

namespace free_rects {

struct Rect {
  int64_t x, y, w, h;
  bool Contains(const Rect& o) const { return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h; }
};

// Lower is better; the second score breaks ties.
struct Choice {
  int64_t score = INT64_MAX, tie = INT64_MAX;
  Rect place{};
  bool turned = false;
  uint64_t from = UINT64_MAX; // the free rectangle's number
  bool Beats(const Choice& o) const { return score < o.score || (score == o.score && tie < o.tie); }
};

inline int64_t Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1)
{
  return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

class FreeRects {
public:
  FreeRects(int64_t width, int64_t height)
      : _width(width), _height(height), _free{{0, 0, width, height}}, _number{0}, _alive{1}
  {
  }

  // The best place for a w x h box among the free rectangles from the
  // from-th on (they are kept in the order they were made).
  Choice Find(int64_t w, int64_t h, FreeRectRule rule, bool turn, size_t from = 0)
  {
    const int64_t looked = static_cast<int64_t>(_free.size() - std::min(from, _free.size()));
    work += looked * (rule == FreeRectRule::Contact ? 1 + static_cast<int64_t>(_used.size()) : 1);
    Choice best;
    for (size_t i = from; i < _free.size(); ++i) {
      Consider(i, w, h, false, rule, best);
      if (turn && w != h)
        Consider(i, h, w, true, rule, best);
    }
    return best;
  }

  // Whether the free rectangle a choice was made in is still there, whole.
  bool Holds(const Choice& c) const { return c.from < _alive.size() && _alive[c.from]; }

  // How many free rectangles there were before the last Place made new ones.
  size_t Kept() const { return _kept; }

  void Place(const Rect& r)
  {
    const size_t count = _free.size();
    for (size_t i = 0; i < count; ++i) {
      const Rect f = _free[i];
      if (r.x >= f.x + f.w || r.x + r.w <= f.x || r.y >= f.y + f.h || r.y + r.h <= f.y)
        continue;
      if (r.x > f.x)
        Add({f.x, f.y, r.x - f.x, f.h});
      if (r.x + r.w < f.x + f.w)
        Add({r.x + r.w, f.y, f.x + f.w - r.x - r.w, f.h});
      if (r.y > f.y)
        Add({f.x, f.y, f.w, r.y - f.y});
      if (r.y + r.h < f.y + f.h)
        Add({f.x, r.y + r.h, f.w, f.y + f.h - r.y - r.h});
      _free[i].w = 0; // dropped below
    }
    // Only the new pieces can be inside another free rectangle, or hold an
    // old one that the box cut: old ones are held against the new alone.
    work += 2 * static_cast<int64_t>(_free.size() - count) * static_cast<int64_t>(_free.size());
    std::vector<Rect> kept;
    std::vector<uint64_t> keptNumbers;
    kept.reserve(_free.size());
    keptNumbers.reserve(_free.size());
    _kept = 0;
    for (size_t i = 0; i < _free.size(); ++i) {
      const Rect& a = _free[i];
      if (a.w == 0) {
        _alive[_number[i]] = 0;
        continue;
      }
      bool inside = false;
      for (size_t j = i < count ? count : 0; j < _free.size() && !inside; ++j) {
        const Rect& b = _free[j];
        if (j == i || b.w == 0)
          continue;
        inside = b.Contains(a) && (!a.Contains(b) || j < i);
      }
      if (inside) {
        _alive[_number[i]] = 0;
        continue;
      }
      kept.push_back(a);
      keptNumbers.push_back(_number[i]);
      _kept += i < count ? 1 : 0;
    }
    _free.swap(kept);
    _number.swap(keptNumbers);
    _used.push_back(r);
  }

  // Calls see(w, h) with every free rectangle's size.
  template <typename See>
  void ForEach(const See& see) const
  {
    for (const Rect& f : _free)
      see(f.w, f.h);
  }

  int64_t work = 0;

private:
  void Add(const Rect& f)
  {
    _free.push_back(f);
    _number.push_back(_alive.size());
    _alive.push_back(1);
  }

  void Consider(size_t i, int64_t w, int64_t h, bool turned, FreeRectRule rule, Choice& best) const
  {
    const Rect& f = _free[i];
    if (w > f.w || h > f.h)
      return;
    int64_t score = 0, tie = 0;
    switch (rule) {
    case FreeRectRule::ShortSide:
      score = std::min(f.w - w, f.h - h), tie = std::max(f.w - w, f.h - h);
      break;
    case FreeRectRule::LongSide:
      score = std::max(f.w - w, f.h - h), tie = std::min(f.w - w, f.h - h);
      break;
    case FreeRectRule::BottomLeft:
      score = f.y + h, tie = f.x;
      break;
    case FreeRectRule::Area:
      score = f.w * f.h - w * h, tie = std::min(f.w - w, f.h - h);
      break;
    case FreeRectRule::Contact:
      score = -Contact({f.x, f.y, w, h}), tie = f.y + h;
      break;
    }
    // The whole choice is written only when it wins.
    if (score < best.score || (score == best.score && tie < best.tie)) {
      best.score = score, best.tie = tie;
      best.place = {f.x, f.y, w, h};
      best.turned = turned;
      best.from = _number[i];
    }
  }

  int64_t Contact(const Rect& r) const
  {
    int64_t touch = 0;
    if (r.x == 0 || r.x + r.w == _width)
      touch += r.h;
    if (r.y == 0 || r.y + r.h == _height)
      touch += r.w;
    for (const Rect& u : _used) {
      if (u.x == r.x + r.w || u.x + u.w == r.x)
        touch += Overlap(u.y, u.y + u.h, r.y, r.y + r.h);
      if (u.y == r.y + r.h || u.y + u.h == r.y)
        touch += Overlap(u.x, u.x + u.w, r.x, r.x + r.w);
    }
    return touch;
  }

  int64_t _width, _height;
  std::vector<Rect> _free;
  // Each free rectangle's number, and by number whether it is still free:
  // a box's best place stays best while its rectangle is there, so only
  // the rectangles made since need looking at.
  std::vector<uint64_t> _number;
  std::vector<uint8_t> _alive;
  size_t _kept = 1;
  std::vector<Rect> _used;
};


} // namespace free_rects
