#pragma once
// Benchmark sheets: smooth-shaded shapes on opaque magenta, drawn from fixed
// seeds so every run and every machine sees the same pixels. No per-pixel
// noise: noise would make the level-9 encode of the strip swamp everything
// else we want to see.

#include <cstdint>
#include <string>
#include <vector>

// Opaque magenta as R, G, B, A bytes: the colour the tool takes for an empty
// answer. Shapes keep green at 48 or more, so they never match it.
constexpr uint8_t BACKGROUND_RGBA[4] = {255, 0, 255, 255};
constexpr uint32_t BACKGROUND_ARGB = 0xFFFF00FF;

struct Canvas {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba; // width * 4 bytes a row, R, G, B, A

  Canvas(int32_t w, int32_t h);
  uint8_t* Pixel(int32_t x, int32_t y) { return rgba.data() + (int64_t{y} * width + x) * 4; }
  const uint8_t* Pixel(int32_t x, int32_t y) const { return rgba.data() + (int64_t{y} * width + x) * 4; }
  bool IsBackground(int32_t x, int32_t y) const;
};

struct SheetRecipe {
  const char* name;
  bool alpha; // written as RGBA, otherwise as RGB
  const char* what;
};

// Every benchmark sheet, smallest first.
const std::vector<SheetRecipe>& SheetRecipes();
// The sheet of that name; throws std::invalid_argument for an unknown name.
Canvas DrawSheet(const std::string& name);
// A square sheet with one shape in every cell x cell square; shapes of
// neighbouring cells never touch.
Canvas DrawCellSheet(int32_t side, int32_t cell, uint64_t seed);
