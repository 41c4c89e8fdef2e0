#include <algorithm>

#include "core/frames/frame_plan.h"

void AlignAnimationFrames(const FramePlan& plan, std::span<Sprite> sprites, const std::vector<bool>& groups,
                          bool columns)
{
  std::vector<bool> placed(sprites.size(), false);
  for (const PlannedAnimation& animation : plan.animations) {
    std::vector<size_t> own;
    for (size_t frame : animation.frames) {
      const size_t s = plan.frames[frame].sprite;
      if (groups[s] && sprites[s].cell.w == 0 && !placed[s])
        own.push_back(s);
    }
    if (own.size() < 2)
      continue;
    // Across the animation (down it, for columns) the frames' tops (lefts)
    // keep their distance from the highest (leftmost) one, and the frames
    // are centred the other way in the widest (tallest).
    int64_t near = INT64_MAX, far = INT64_MIN, across = 0;
    for (size_t s : own) {
      const Sprite& t = sprites[s];
      const int64_t start = columns ? t.x : t.y, size = columns ? t.w : t.h;
      near = std::min(near, start);
      far = std::max(far, start + size);
      across = std::max<int64_t>(across, columns ? t.h : t.w);
    }
    for (size_t s : own) {
      Sprite& t = sprites[s];
      const PixelRect box = columns ? PixelRect{static_cast<int32_t>(near), static_cast<int32_t>(t.y - (across - t.h) / 2),
                                                static_cast<int32_t>(far - near), static_cast<int32_t>(across)}
                                    : PixelRect{static_cast<int32_t>(t.x - (across - t.w) / 2), static_cast<int32_t>(near),
                                                static_cast<int32_t>(across), static_cast<int32_t>(far - near)};
      // A frame that fills the shared box is written as it always was.
      if (box.x != t.x || box.y != t.y || box.w != t.w || box.h != t.h)
        t.cell = box;
      placed[s] = true;
    }
  }
}
