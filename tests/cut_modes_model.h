#pragma once
// A literal model of --exact and --merge, beside the default's in
// cut_model.h: every view is the content's box over the whole sheet, every
// group a breadth-first fill with its own pixel list, every merge step a
// fresh scan around each member's box.

#include <algorithm>
#include <deque>
#include <string>

#include "tests/test_support.h"

namespace test {

struct ModesModelOptions {
  bool exact = false;
  int merge = -1; // -1: no merging
  bool eightConnected = false;
};

// The sprite lines (CR LF after each) and the strip, trimmed, as the tool
// writes them with --pad 1; a 0 x 0 strip when there are no sprites.
inline std::pair<std::string, Image> CutModesModel(Image sheet, uint32_t colour, const ModesModelOptions& options)
{
  const int w = sheet.width, h = sheet.height;
  auto px = [&](int x, int y) -> uint32_t& { return sheet.argb[static_cast<size_t>(y) * w + x]; };
  std::string lines;
  std::vector<Image> sprites;
  for (;;) {
    int vx0 = w, vy0 = h, vx1 = -1, vy1 = -1; // the content's box
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px(x, y) != colour)
          vx0 = std::min(vx0, x), vx1 = std::max(vx1, x), vy0 = std::min(vy0, y), vy1 = std::max(vy1, y);
    if (vx1 < 0)
      break;
    int seed = vx0;
    while (px(seed, vy0) == colour)
      ++seed;
    std::vector<char> mine(sheet.argb.size(), 0);
    struct Box {
      int sx, sy, ex, ey;
    };
    std::vector<Box> members;
    auto fill = [&](int x0, int y0) {
      Box box{x0, y0, x0, y0};
      std::deque<std::pair<int, int>> queue{{x0, y0}};
      mine[static_cast<size_t>(y0) * w + x0] = 1;
      while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        box = {std::min(box.sx, x), std::min(box.sy, y), std::max(box.ex, x), std::max(box.ey, y)};
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || (!options.eightConnected && dx != 0 && dy != 0))
              continue;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || mine[static_cast<size_t>(ny) * w + nx] ||
                px(nx, ny) == colour)
              continue;
            mine[static_cast<size_t>(ny) * w + nx] = 1;
            queue.emplace_back(nx, ny);
          }
      }
      members.push_back(box);
    };
    fill(seed, vy0);
    for (size_t m = 0; options.merge >= 0 && m < members.size(); ++m) {
      const Box b = members[m];
      const int reach = options.merge + 1;
      for (int y = std::max(b.sy - reach, 0); y <= std::min(b.ey + reach, h - 1); ++y)
        for (int x = std::max(b.sx - reach, 0); x <= std::min(b.ex + reach, w - 1); ++x)
          if (px(x, y) != colour && !mine[static_cast<size_t>(y) * w + x])
            fill(x, y);
    }
    Box u = members.front();
    for (const Box& b : members)
      u = {std::min(u.sx, b.sx), std::min(u.sy, b.sy), std::max(u.ex, b.ex), std::max(u.ey, b.ey)};
    lines += "sx: " + std::to_string(u.sx - vx0) + ", sy: " + std::to_string(u.sy - vy0) +
             ", ex: " + std::to_string(u.ex - vx0) + ", ey: " + std::to_string(u.ey - vy0) + "\r\n";
    Image sprite = MakeImage(u.ex - u.sx + 1, u.ey - u.sy + 1, colour);
    for (int y = u.sy; y <= u.ey; ++y)
      for (int x = u.sx; x <= u.ex; ++x) {
        const bool taken = !options.exact || mine[static_cast<size_t>(y) * w + x];
        if (taken) {
          sprite.argb[static_cast<size_t>(y - u.sy) * sprite.width + x - u.sx] = px(x, y);
          px(x, y) = colour;
        }
      }
    sprites.push_back(sprite);
  }

  std::stable_sort(sprites.begin(), sprites.end(), [](const Image& a, const Image& b) { return a.height > b.height; });
  int width = -1;
  for (const auto& s : sprites)
    width += s.width + 1;
  Image strip = MakeImage(std::max(width, 0), sprites.empty() ? 0 : sprites.front().height, colour);
  int x0 = 0;
  for (const auto& s : sprites) {
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        strip.argb[static_cast<size_t>(y) * strip.width + x0 + x] = s.at(x, y);
    x0 += s.width + 1;
  }
  return {lines, strip};
}

} // namespace test
