// GroupBoxes against comparing every pair: boxes of every size, from specks
// to the whole sheet, added, removed and their ids given again.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/cut/group_boxes.h"

namespace {

// Each step adds or removes one box, mirrors that in held and holds, then queries a random area;
// the ids found must match a scan of the mirror, so both have to change together.
TEST(GroupBoxes, FindsExactlyTheBoxesThatOverlap)
{
  std::mt19937 random(17);
  for (const int reach : {1, 3, 40}) {
    const int32_t width = 1 + static_cast<int32_t>(random() % 300), height = 1 + static_cast<int32_t>(random() % 200);
    GroupBoxes boxes(width, height, reach);
    std::vector<Box> held(64);
    std::vector<bool> holds(held.size(), false);
    auto randomBox = [&] {
      // Mostly small, some as large as the sheet.
      const int32_t most = random() % 4 ? 12 : std::max(width, height);
      const int32_t sx = static_cast<int32_t>(random() % width), sy = static_cast<int32_t>(random() % height);
      // Ends are inclusive, hence width - 1: at width 100, sx 95 plus a draw of 11 gives 106,
      // clamped to 99. A draw of 0 makes a one-pixel box.
      return Box{sx, sy, std::min(width - 1, sx + static_cast<int32_t>(random() % most)),
                  std::min(height - 1, sy + static_cast<int32_t>(random() % most))};
    };
    for (int step = 0; step < 3000; ++step) {
      // With 64 ids over 3000 steps, each is toggled about 47 times, so ids return with different
      // boxes.
      const int32_t id = static_cast<int32_t>(random() % held.size());
      if (holds[id]) {
        boxes.Remove(id);
        holds[id] = false;
      } else {
        held[id] = randomBox();
        boxes.Add(id, held[id]);
        holds[id] = true;
      }
      ASSERT_EQ(boxes.Holds(id), holds[id]);
      // Growth runs from 0 to reach inclusive, never beyond the reach given to the constructor.
      const Box area = Grown(randomBox(), static_cast<int32_t>(random() % (reach + 1)));
      std::vector<int32_t> found;
      boxes.FindOverlapping(area, found);
      // Sorting leaves the result order free, but an id reported twice still fails the comparison.
      std::sort(found.begin(), found.end());
      std::vector<int32_t> expected;
      for (int32_t i = 0; i < static_cast<int32_t>(held.size()); ++i)
        if (holds[i] && Overlaps(held[i], area))
          expected.push_back(i);
      ASSERT_EQ(found, expected) << "reach " << reach << ", step " << step;
    }
  }
}

} // namespace
