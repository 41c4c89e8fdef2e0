#include "core/layout/layout_maxrects.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/layout/free_rects.h"

using free_rects::Choice;
using free_rects::FreeRects;

FreeRectPacking PackFreeRects(const std::vector<SpriteSize>& boxes, const std::vector<size_t>& order, int64_t width,
                              int64_t height, FreeRectRule rule, bool bestFirst, bool turn, int64_t& budget,
                              GiveUpAt giveUp)
{
  FreeRectPacking result;
  int64_t right = 0, bottom = 0;
  FreeRects page(width, height);
  std::vector<PlacedBox>& placed = result.placed;
  placed.resize(boxes.size());
  std::vector<size_t> left = order;
  // Best-first, each box's best place so far. The contact score changes
  // as boxes are placed, so under that rule every place is looked at anew.
  std::vector<Choice> cached(bestFirst ? left.size() : 0);
  const bool keep = bestFirst && rule != FreeRectRule::Contact;
  bool first = true;
  while (!left.empty()) {
    size_t pick = 0;
    Choice best;
    for (size_t k = 0; k < (bestFirst ? left.size() : 1); ++k) {
      const SpriteSize box = boxes[left[k]];
      Choice c;
      if (!keep || first || !page.Holds(cached[k]))
        c = page.Find(box.w, box.h, rule, turn);
      else {
        // The rectangles made by the last place come after every older one,
        // so ties still go to the oldest, as a full look would have it.
        c = cached[k];
        const Choice fresh = page.Find(box.w, box.h, rule, turn, page.Kept());
        if (fresh.Beats(c))
          c = fresh;
      }
      if (keep)
        cached[k] = c;
      // Free space only shrinks: a box with no place now never gets one.
      if (c.score == INT64_MAX) {
        budget -= page.work;
        return result;
      }
      if (k == 0 || c.Beats(best))
        best = c, pick = k;
    }
    first = false;
    budget -= page.work;
    page.work = 0;
    if (budget < 0)
      return result;
    page.Place(best.place);
    right = std::max(right, best.place.x + best.place.w - giveUp.trim);
    bottom = std::max(bottom, best.place.y + best.place.h - giveUp.trim);
    if (right * bottom >= giveUp.area) {
      result.outcome = FreeRectOutcome::Larger;
      return result;
    }
    placed[left[pick]] = {best.place.x, best.place.y, best.turned};
    left.erase(left.begin() + static_cast<ptrdiff_t>(pick));
    if (keep)
      cached.erase(cached.begin() + static_cast<ptrdiff_t>(pick));
  }
  result.outcome = FreeRectOutcome::Placed;
  return result;
}
