/*
 * Packs boxes onto one page by tracking its largest empty rectangles and trying each box at their
 * top-left corners. PackFreeRects drives the loop: Find scores the corners for a box by the chosen
 * rule, the best choice goes to Place, and Place cuts that box out of the free list and records it
 * for the contact rule. The free rectangles overlap, so a placement has to be taken out of every
 * one it touches before the next search. Find and Place add up their effort in work, which the
 * loop charges to the caller's budget.
 */
#include "app/layout_maxrects.h"

#include <algorithm>
#include <climits>

namespace {

struct Rect {
  int64_t x, y, w, h;
  bool Contains(const Rect& o) const { return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h; }
};

// Lower is better; the second score breaks ties.
struct Choice {
  // INT64_MAX doubles as the mark for no fit: PackFreeRects reads a best score still at it as a
  // box that fits nowhere.
  int64_t score = INT64_MAX, tie = INT64_MAX;
  Rect place{};
  bool turned = false;
  bool Beats(const Choice& o) const { return score < o.score || (score == o.score && tie < o.tie); }
};

int64_t Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1)
{
  return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

class FreeRects {
public:
  FreeRects(int64_t width, int64_t height) : _width(width), _height(height), _free{{0, 0, width, height}} {}

  Choice Find(int64_t w, int64_t h, FreeRectRule rule, bool turn)
  {
    work += static_cast<int64_t>(_free.size()) * (rule == FreeRectRule::Contact ? 1 + static_cast<int64_t>(_used.size()) : 1);
    Choice best;
    for (const Rect& f : _free) {
      Consider(f, w, h, false, rule, best);
      if (turn && w != h)
        Consider(f, h, w, true, rule, best);
    }
    return best;
  }

  void Place(const Rect& r)
  {
    const size_t count = _free.size();
    for (size_t i = 0; i < count; ++i) {
      const Rect f = _free[i];
      if (r.x >= f.x + f.w || r.x + r.w <= f.x || r.y >= f.y + f.h || r.y + r.h <= f.y)
        continue;
      // Each piece keeps the full height or width of f, so pieces overlap at the corners: a 4x3
      // box at the corner of a 10x10 page leaves 6x10 on the right and 10x7 below.
      if (r.x > f.x)
        _free.push_back({f.x, f.y, r.x - f.x, f.h});
      if (r.x + r.w < f.x + f.w)
        _free.push_back({r.x + r.w, f.y, f.x + f.w - r.x - r.w, f.h});
      if (r.y > f.y)
        _free.push_back({f.x, f.y, f.w, r.y - f.y});
      if (r.y + r.h < f.y + f.h)
        _free.push_back({f.x, r.y + r.h, f.w, f.y + f.h - r.y - r.h});
      // Width 0 marks a cut rectangle as gone. Erasing it here would shift the indexes that i and
      // count rely on.
      _free[i].w = 0; // dropped below
    }
    // Only the new pieces can be inside another free rectangle, or hold an
    // old one that the box cut: old ones are held against the new alone.
    work += 2 * static_cast<int64_t>(_free.size() - count) * static_cast<int64_t>(_free.size());
    std::vector<Rect> kept;
    kept.reserve(_free.size());
    for (size_t i = 0; i < _free.size(); ++i) {
      const Rect& a = _free[i];
      if (a.w == 0)
        continue;
      bool inside = false;
      for (size_t j = i < count ? count : 0; j < _free.size() && !inside; ++j) {
        const Rect& b = _free[j];
        if (j == i || b.w == 0)
          continue;
        // Two equal rectangles contain each other; the j < i test drops just the later one, where
        // plain containment would lose both.
        inside = b.Contains(a) && (!a.Contains(b) || j < i);
      }
      if (!inside)
        kept.push_back(a);
    }
    _free.swap(kept);
    _used.push_back(r);
  }

  int64_t work = 0;

private:
  void Consider(const Rect& f, int64_t w, int64_t h, bool turned, FreeRectRule rule, Choice& best) const
  {
    if (w > f.w || h > f.h)
      return;
    Choice c;
    c.place = {f.x, f.y, w, h};
    c.turned = turned;
    switch (rule) {
    case FreeRectRule::ShortSide:
      c.score = std::min(f.w - w, f.h - h), c.tie = std::max(f.w - w, f.h - h);
      break;
    case FreeRectRule::LongSide:
      c.score = std::max(f.w - w, f.h - h), c.tie = std::min(f.w - w, f.h - h);
      break;
    case FreeRectRule::BottomLeft:
      c.score = f.y + h, c.tie = f.x;
      break;
    case FreeRectRule::Area:
      // A 4x3 box in a 10x10 rectangle scores 100 - 12 = 88, with min(6, 7) = 6 to break ties.
      c.score = f.w * f.h - w * h, c.tie = std::min(f.w - w, f.h - h);
      break;
    case FreeRectRule::Contact:
      // Negated because the lowest score wins: touching 12 pixels gives -12, which beats -5.
      c.score = -Contact(c.place), c.tie = f.y + h;
      break;
    }
    if (c.Beats(best))
      best = c;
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
  std::vector<Rect> _used;
};

} // namespace

std::optional<std::vector<PlacedBox>> PackFreeRects(const std::vector<SpriteSize>& boxes,
                                                    const std::vector<size_t>& order, int64_t width, int64_t height,
                                                    FreeRectRule rule, bool bestFirst, bool turn, int64_t& budget)
{
  FreeRects page(width, height);
  std::vector<PlacedBox> placed(boxes.size());
  std::vector<size_t> left = order;
  while (!left.empty()) {
    size_t pick = 0;
    Choice best = page.Find(boxes[left[0]].w, boxes[left[0]].h, rule, turn);
    // Without bestFirst the loop never runs and the first box left is taken, which keeps the
    // caller's order.
    for (size_t k = 1; bestFirst && k < left.size(); ++k) {
      const Choice c = page.Find(boxes[left[k]].w, boxes[left[k]].h, rule, turn);
      if (c.Beats(best))
        best = c, pick = k;
    }
    budget -= page.work;
    page.work = 0;
    if (best.score == INT64_MAX || budget < 0)
      return std::nullopt;
    page.Place(best.place);
    placed[left[pick]] = {best.place.x, best.place.y, best.turned};
    left.erase(left.begin() + static_cast<ptrdiff_t>(pick));
  }
  return placed;
}
