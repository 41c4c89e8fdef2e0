#pragma once
// Free-rectangle packing of one page: the page's free space is kept as the
// list of its largest empty rectangles (they overlap); each box goes into
// one of them at its top-left corner, chosen by a rule, and every free
// rectangle it cuts is split into the parts left around it.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/layout.h"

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

// Places every box (in the order given, or, with bestFirst, always the box
// whose best place scores best of all) on a width x height page; nothing
// when some box fits nowhere, or when the work (box and free rectangle
// pairs looked at) would pass budget, which is lowered by the work done.
// With turn, a box may lie turned a quarter.
std::optional<std::vector<PlacedBox>> PackFreeRects(const std::vector<SpriteSize>& boxes,
                                                    const std::vector<size_t>& order, int64_t width, int64_t height,
                                                    FreeRectRule rule, bool bestFirst, bool turn, int64_t& budget);
