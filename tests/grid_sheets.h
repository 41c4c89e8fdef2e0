#pragma once
// Sheets drawn on a known grid, for the tests of --grid auto: cells of any
// size with an offset, a gap and a margin after the last cell, some holding
// a block that fills the cell, some a sprite of random size and place, some
// nothing.

#include <cstdint>
#include <random>

#include "tests/test_support.h"

namespace test {

struct DrawnGrid {
  int cellW, cellH;
  int offsetX, offsetY;
  int gapX, gapY;
  int columns, rows;
  int tailX, tailY; // columns (rows) after the last cell
};

inline constexpr uint32_t GRID_BACKGROUND = 0xFFFF00FF;

inline void FillRect(Image& image, int x0, int y0, int w, int h, uint32_t colour)
{
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      image.argb[static_cast<size_t>(y) * image.width + x] = colour;
}

// Every third cell, staggered from row to row, is filled to its edges; of
// the others a quarter stay empty and the rest hold one sprite. Where cells
// touch (no gap) sprites keep a pixel from the cell's edge, so that only
// whole blocks join across cells.
inline Image DrawGridSheet(const DrawnGrid& g, unsigned seed = 1)
{
  const int width = g.offsetX + g.columns * g.cellW + (g.columns - 1) * g.gapX + g.tailX;
  const int height = g.offsetY + g.rows * g.cellH + (g.rows - 1) * g.gapY + g.tailY;
  Image sheet = MakeImage(width, height, GRID_BACKGROUND);
  std::mt19937 random(seed);
  const auto between = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
  };
  for (int row = 0; row < g.rows; ++row)
    for (int column = 0; column < g.columns; ++column) {
      const int x0 = g.offsetX + column * (g.cellW + g.gapX), y0 = g.offsetY + row * (g.cellH + g.gapY);
      const uint32_t ink = 0xFF000000 | (random() & 0x7F7F7F);
      if ((column + 2 * row) % 3 == 0) {
        FillRect(sheet, x0, y0, g.cellW, g.cellH, ink);
        continue;
      }
      if (random() % 4 == 0)
        continue;
      const int insetX = g.gapX == 0 ? 1 : 0, insetY = g.gapY == 0 ? 1 : 0;
      const int w = between(std::max(2, g.cellW / 4), g.cellW - 2 * insetX);
      const int h = between(std::max(2, g.cellH / 4), g.cellH - 2 * insetY);
      FillRect(sheet, x0 + between(insetX, g.cellW - insetX - w), y0 + between(insetY, g.cellH - insetY - h), w, h,
               ink);
    }
  return sheet;
}

} // namespace test
