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

namespace test {

// Tiles that fill their cells and touch their neighbours, each of a random
// colour with a smaller block of another inside: terrain and platform sets,
// card decks. No pixel is background but the tiles that happen to share the
// border's most common colour.
inline Image DrawTouchingTiles(int cellW, int cellH, int columns, int rows, unsigned seed)
{
  Image sheet = MakeImage(columns * cellW, rows * cellH, GRID_BACKGROUND);
  std::mt19937 random(seed);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const int x0 = column * cellW, y0 = row * cellH;
      FillRect(sheet, x0, y0, cellW, cellH, 0xFF000000 | (random() & 0xFFFFFF));
      const int w = cellW / 3 + static_cast<int>(random() % static_cast<unsigned>(cellW / 3));
      const int h = cellH / 3 + static_cast<int>(random() % static_cast<unsigned>(cellH / 3));
      FillRect(sheet, x0 + static_cast<int>(random() % static_cast<unsigned>(cellW - w)),
               y0 + static_cast<int>(random() % static_cast<unsigned>(cellH - h)), w, h,
               0xFF000000 | (random() & 0xFFFFFF));
    }
  return sheet;
}

// A bitmap font: glyphs of a few one-pixel strokes, set a pixel in from the
// cell's left and standing on a common baseline, in cells of which a third
// hold nothing (the control codes and the blanks of a font's table).
inline Image DrawFontSheet(int cellW, int cellH, int columns, int rows, unsigned seed, uint32_t ink = 0xFF000000)
{
  Image sheet = MakeImage(columns * cellW, rows * cellH, GRID_BACKGROUND);
  std::mt19937 random(seed);
  const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int baseline = cellH - 2 - cellH / 5; // room for descenders below
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      if (below(3) == 0)
        continue;
      const int x0 = column * cellW + 1, y0 = row * cellH;
      const int w = 1 + below(cellW - 3), top = 1 + below(baseline / 2);
      const int bottom = below(4) == 0 ? cellH - 2 : baseline; // a descender
      FillRect(sheet, x0, y0 + top, 1, bottom - top + 1, ink); // the stem
      if (w > 2) {
        FillRect(sheet, x0, y0 + top + below(bottom - top), w, 1, ink); // a bar
        FillRect(sheet, x0 + w - 1, y0 + top + below(bottom - top) / 2, 1, (bottom - top) / 2 + 1, ink);
      }
      if (below(4) == 0)
        FillRect(sheet, x0 + w + 1 < column * cellW + cellW - 1 ? x0 + w + 1 : x0 + w - 1, y0 + top - 1 > 0 ? y0 + 1 : y0 + top, 1, 1, ink); // a dot apart
    }
  return sheet;
}

// Animation frames: one figure drawn in every cell at about the same place
// and size (a body, a head, a limb that moves), the cells of size cellW x
// cellH that may be fractional, placed at floor(i * cellW) as a tool that
// lays out counted frames places them. Nothing touches a cell's edge.
inline Image DrawFrames(double cellW, double cellH, int columns, int rows, unsigned seed, int width = 0,
                        int height = 0)
{
  Image sheet = MakeImage(width > 0 ? width : static_cast<int>(columns * cellW),
                          height > 0 ? height : static_cast<int>(rows * cellH), GRID_BACKGROUND);
  std::mt19937 random(seed);
  const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const int x0 = static_cast<int>(column * cellW), y0 = static_cast<int>(row * cellH);
      const int cw = static_cast<int>(cellW), ch = static_cast<int>(cellH);
      const int bodyW = cw / 3 + below(cw / 10 + 1), bodyH = ch / 3 + below(ch / 10 + 1);
      const int bx = x0 + (cw - bodyW) / 2 + below(cw / 12 + 1), by = y0 + ch / 3 + below(ch / 12 + 1);
      const uint32_t ink = 0xFF000000 | (random() & 0x7F7F7F);
      FillRect(sheet, bx, by, bodyW, bodyH, ink);
      FillRect(sheet, bx + bodyW / 4, by - ch / 6, bodyW / 2, ch / 6, ink); // head
      FillRect(sheet, bx - cw / 10 + below(cw / 5 + 1 - bodyW / 8 > 1 ? cw / 5 + 1 : 2), by + bodyH, bodyW / 8 + 1,
               ch / 8, ink); // a leg that moves
    }
  return sheet;
}

} // namespace test
