#pragma once
// Free-rectangle packing of one page: the page's free space is kept as the
// list of its largest empty rectangles (they overlap); each box goes into
// one of them at its top-left corner, chosen by a rule, and every free
// rectangle it cuts is split into the parts left around it.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/layout/layout.h"

enum class FreeRectRule {
  ShortSide,  // the least leftover along the shorter side
  LongSide,   // the least leftover along the longer side
  Area,       // the smallest free rectangle
  BottomLeft, // the top edge highest, then leftmost
  Contact,    // the longest edge touching the page's edges and placed boxes
};

struct PlacedBox {
  int64_t x = 0, y = 0;
  bool turned = false; // lies w and h swapped
};

// How a try ended: every box placed; some box fits nowhere or the budget
// ran out; or the placed boxes' bounds grew to the area given up at.
enum class FreeRectOutcome { Placed, NoPlace, Larger };

struct FreeRectPacking {
  FreeRectOutcome outcome = FreeRectOutcome::NoPlace;
  std::vector<PlacedBox> placed; // when Placed
};

// A try gives up once the placed boxes, each less trim across and down,
// span area or more: its page could not beat one of that area.
struct GiveUpAt {
  int64_t area = INT64_MAX;
  int64_t trim = 0;
};

// Places every box (in the order given, or, with bestFirst, always the box
// whose best place scores best of all) on a width x height page; the work
// (box and free rectangle pairs looked at) may not pass budget, which is
// lowered by the work done. With turn, a box may lie turned a quarter.
FreeRectPacking PackFreeRects(const std::vector<SpriteSize>& boxes, const std::vector<size_t>& order, int64_t width,
                              int64_t height, FreeRectRule rule, bool bestFirst, bool turn, int64_t& budget,
                              GiveUpAt giveUp = {});
