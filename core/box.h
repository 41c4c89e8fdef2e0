#pragma once
// An inclusive box of sheet pixels: the cut's groups and sprites, and the
// boxes the merge looks up.

#include <cstdint>

struct Box {
  int32_t sx, sy, ex, ey;
};
