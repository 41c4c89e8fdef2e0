/*
 * Takes undersized frames out of each animation's list, measured against the median area the list
 * had before any removal, and returns their numbers.
 */
#include <algorithm>

#include "core/frames/frame_plan.h"

std::vector<size_t> DropSpecks(FramePlan& plan, std::span<const Sprite> sprites)
{
  std::vector<size_t> dropped;
  const auto area = [&](size_t frame) {
    const Sprite& s = sprites[plan.frames[frame].sprite];
    return int64_t{s.w} * s.h;
  };
  for (PlannedAnimation& animation : plan.animations) {
    if (animation.frames.size() < SPECK_FEWEST_FRAMES)
      continue;
    std::vector<int64_t> areas;
    areas.reserve(animation.frames.size());
    for (size_t frame : animation.frames)
      areas.push_back(area(frame));
    // With an even count this picks the upper of the two middle areas.
    std::nth_element(areas.begin(), areas.begin() + static_cast<ptrdiff_t>(areas.size() / 2), areas.end());
    const int64_t median = areas[areas.size() / 2];
    std::erase_if(animation.frames, [&](size_t frame) {
      // Multiplying avoids a rounded division: for a median of 1600, area 100 stays and 99 goes.
      if (area(frame) * SPECK_SHARE >= median)
        return false;
      dropped.push_back(frame);
      return true;
    });
  }
  // Overlapping animations can drop the same frame twice.
  std::sort(dropped.begin(), dropped.end());
  dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
  return dropped;
}
