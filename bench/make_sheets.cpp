// Writes the benchmark sheets into a directory: for every sheet NAME,
//   NAME.png    the sheet, written with libpng;
//   NAME.strip  the strip the tool must produce for it, raw: width and height
//               as two 32-bit little-endian numbers, then the rows as R, G,
//               B, A bytes with no padding;
// and manifest.txt, one line per sheet:
//   name width height channels sprites strip_width strip_height
//
// Usage: bench_make_sheets DIR

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <utility>

#include "bench/png_files.h"
#include "bench/sheet_art.h"

namespace {

struct PlacedSprite {
  int32_t w, h;
  std::vector<uint8_t> rgba;
};

// The tool's result, worked out the slow, obvious way. The first content
// pixel in reading order is the leftmost content pixel of the top row of the
// sheet cropped to its content, which is where the tool starts each sprite.
// Its 4-connected group gives the box; the box is copied as it is and then
// painted with background. Cutting only ever turns pixels into background,
// so the scan for the next start goes on from where it stopped.
Canvas ExpectedStrip(Canvas sheet, int32_t& count)
{
  const int32_t width = sheet.width, height = sheet.height;
  std::vector<uint32_t> seen(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  uint32_t group = 0;
  std::vector<std::pair<int32_t, int32_t>> queue;
  std::vector<PlacedSprite> sprites;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (sheet.IsBackground(x, y))
        continue;
      ++group;
      int32_t sx = x, sy = y, ex = x, ey = y;
      queue.assign(1, {x, y});
      seen[static_cast<size_t>(y) * width + x] = group;
      for (size_t i = 0; i < queue.size(); ++i) {
        const auto [px, py] = queue[i];
        const std::pair<int32_t, int32_t> next[4] = {{px + 1, py}, {px, py + 1}, {px - 1, py}, {px, py - 1}};
        for (const auto& [nx, ny] : next) {
          if (nx < 0 || ny < 0 || nx >= width || ny >= height)
            continue;
          uint32_t& mark = seen[static_cast<size_t>(ny) * width + nx];
          if (mark == group || sheet.IsBackground(nx, ny))
            continue;
          mark = group;
          queue.push_back({nx, ny});
          sx = std::min(sx, nx), ex = std::max(ex, nx), sy = std::min(sy, ny), ey = std::max(ey, ny);
        }
      }
      PlacedSprite sprite{ex - sx + 1, ey - sy + 1, {}};
      for (int32_t row = sy; row <= ey; ++row) {
        sprite.rgba.insert(sprite.rgba.end(), sheet.Pixel(sx, row), sheet.Pixel(ex, row) + 4);
        for (int32_t column = sx; column <= ex; ++column)
          std::memcpy(sheet.Pixel(column, row), BACKGROUND_RGBA, 4);
      }
      sprites.push_back(std::move(sprite));
    }
  }
  count = static_cast<int32_t>(sprites.size());

  // Tallest first, equal heights in cutting order, one background column
  // between neighbours, none after the last.
  std::stable_sort(sprites.begin(), sprites.end(), [](const PlacedSprite& a, const PlacedSprite& b) { return a.h > b.h; });
  int32_t stripWidth = -1;
  for (const PlacedSprite& sprite : sprites)
    stripWidth += sprite.w + 1;
  Canvas strip(std::max(stripWidth, 0), sprites.empty() ? 0 : sprites.front().h);
  int32_t left = 0;
  for (const PlacedSprite& sprite : sprites) {
    for (int32_t row = 0; row < sprite.h; ++row)
      std::memcpy(strip.Pixel(left, row), &sprite.rgba[static_cast<size_t>(row) * sprite.w * 4], static_cast<size_t>(sprite.w) * 4);
    left += sprite.w + 1;
  }
  return strip;
}

bool SaveRaw(const std::string& path, const Canvas& canvas)
{
  std::ofstream out(path, std::ios::binary);
  uint8_t header[8];
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<uint8_t>(static_cast<uint32_t>(canvas.width) >> (8 * i));
    header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(canvas.height) >> (8 * i));
  }
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(canvas.rgba.data()), static_cast<std::streamsize>(canvas.rgba.size()));
  return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::cerr << "usage: bench_make_sheets DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::ofstream manifest(dir + "/manifest.txt");
  for (const SheetRecipe& recipe : SheetRecipes()) {
    const Canvas sheet = DrawSheet(recipe.name);
    int32_t count = 0;
    const Canvas strip = ExpectedStrip(sheet, count);
    const std::string base = dir + "/" + recipe.name;
    if (!SavePng(base + ".png", sheet, recipe.alpha) || !SaveRaw(base + ".strip", strip)) {
      std::cerr << "cannot write " << base << "\n";
      return 1;
    }
    manifest << recipe.name << ' ' << sheet.width << ' ' << sheet.height << ' ' << (recipe.alpha ? 4 : 3) << ' '
             << count << ' ' << strip.width << ' ' << strip.height << '\n';
    std::cerr << recipe.name << ": " << count << " sprites, strip " << strip.width << " x " << strip.height << "\n";
  }
  return manifest.flush() ? 0 : 1;
}
