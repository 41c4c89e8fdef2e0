#pragma once
// A literal model of --exact and --merge, beside the default's in
// cut_model.h: every view is the content's box over the whole sheet, and
// every cut labels all the sheet's groups afresh by breadth-first fill and
// joins them by comparing the seed's group's box, and each joined one's in
// turn, with every other group's.

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace test {

struct ModesModelOptions {
  bool exact = false;
  int merge = -1; // -1: no merging
  bool eightConnected = false;
};

// Where one sprite came from and went.
struct ModelFrame {
  int sheetX, sheetY, w, h; // its box in the sheet
  int stripX;               // its column in the strip
};

struct ModesModelResult {
  std::string lines;
  Image strip;
  std::vector<ModelFrame> frames; // in the order they were cut
};

// The sprite lines (CR LF after each), the strip, trimmed, and the frames, as
// the tool writes them with --pad 1; a 0 x 0 strip when there are no sprites.
inline ModesModelResult CutModesModel(Image sheet, uint32_t colour, const ModesModelOptions& options)
{
  const int w = sheet.width, h = sheet.height;
  auto px = [&](int x, int y) -> uint32_t& { return sheet.argb[static_cast<size_t>(y) * w + x]; };
  ModesModelResult result;
  std::string& lines = result.lines;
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
    // Every group of the sheet as it stands, by breadth-first fill.
    std::vector<int> label(sheet.argb.size(), -1);
    struct Box {
      int sx, sy, ex, ey;
    };
    std::vector<Box> groups;
    for (int y0 = 0; y0 < h; ++y0)
      for (int x0 = 0; x0 < w; ++x0) {
        if (px(x0, y0) == colour || label[static_cast<size_t>(y0) * w + x0] >= 0)
          continue;
        const int id = static_cast<int>(groups.size());
        Box box{x0, y0, x0, y0};
        std::deque<std::pair<int, int>> queue{{x0, y0}};
        label[static_cast<size_t>(y0) * w + x0] = id;
        while (!queue.empty()) {
          const auto [x, y] = queue.front();
          queue.pop_front();
          box = {std::min(box.sx, x), std::min(box.sy, y), std::max(box.ex, x), std::max(box.ey, y)};
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = x + dx, ny = y + dy;
              if ((dx == 0 && dy == 0) || (!options.eightConnected && dx != 0 && dy != 0))
                continue;
              if (nx < 0 || ny < 0 || nx >= w || ny >= h || label[static_cast<size_t>(ny) * w + nx] >= 0 ||
                  px(nx, ny) == colour)
                continue;
              label[static_cast<size_t>(ny) * w + nx] = id;
              queue.emplace_back(nx, ny);
            }
        }
        groups.push_back(box);
      }
    // The seed's group, and every group whose box has at most merge pixels
    // between it and the box of one already taken, across and down.
    std::vector<char> taken(groups.size(), 0);
    std::vector<int> members{label[static_cast<size_t>(vy0) * w + seed]};
    taken[static_cast<size_t>(members[0])] = 1;
    auto gap = [](int s0, int e0, int s1, int e1) { return std::max({0, s1 - e0 - 1, s0 - e1 - 1}); };
    for (size_t m = 0; options.merge >= 0 && m < members.size(); ++m) {
      const Box a = groups[static_cast<size_t>(members[m])];
      for (size_t g = 0; g < groups.size(); ++g) {
        const Box& b = groups[g];
        if (!taken[g] && gap(a.sx, a.ex, b.sx, b.ex) <= options.merge && gap(a.sy, a.ey, b.sy, b.ey) <= options.merge) {
          taken[g] = 1;
          members.push_back(static_cast<int>(g));
        }
      }
    }
    auto mine = [&](int x, int y) {
      const int id = label[static_cast<size_t>(y) * w + x];
      return id >= 0 && taken[static_cast<size_t>(id)];
    };
    Box u = groups[static_cast<size_t>(members.front())];
    for (const int id : members) {
      const Box& b = groups[static_cast<size_t>(id)];
      u = {std::min(u.sx, b.sx), std::min(u.sy, b.sy), std::max(u.ex, b.ex), std::max(u.ey, b.ey)};
    }
    lines += "sx: " + std::to_string(u.sx - vx0) + ", sy: " + std::to_string(u.sy - vy0) +
             ", ex: " + std::to_string(u.ex - vx0) + ", ey: " + std::to_string(u.ey - vy0) + "\r\n";
    Image sprite = MakeImage(u.ex - u.sx + 1, u.ey - u.sy + 1, colour);
    for (int y = u.sy; y <= u.ey; ++y)
      for (int x = u.sx; x <= u.ex; ++x) {
        if (!options.exact || mine(x, y)) {
          sprite.argb[static_cast<size_t>(y - u.sy) * sprite.width + x - u.sx] = px(x, y);
          px(x, y) = colour;
        }
      }
    sprites.push_back(sprite);
    result.frames.push_back({u.sx, u.sy, sprite.width, sprite.height, 0});
  }

  // Tallest first; equals keep the order they were cut in.
  std::vector<size_t> order(sprites.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return sprites[a].height > sprites[b].height; });
  int width = -1;
  for (const auto& s : sprites)
    width += s.width + 1;
  Image& strip = result.strip;
  strip = MakeImage(std::max(width, 0), sprites.empty() ? 0 : sprites[order.front()].height, colour);
  int x0 = 0;
  for (const size_t i : order) {
    const Image& s = sprites[i];
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        strip.argb[static_cast<size_t>(y) * strip.width + x0 + x] = s.at(x, y);
    result.frames[i].stripX = x0;
    x0 += s.width + 1;
  }
  return result;
}

} // namespace test
