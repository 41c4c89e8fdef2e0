/*
 * Cuts a sheet into sprites by repeating one round: trim the view to its content, flood-fill from
 * the first content pixel of the top row, copy the group's bounding box, then paint that box with
 * the background colour so the next round finds the next group. The rounds share the sheet and a
 * view that can only shrink, and end when the view holds no content. The sprites are then set side
 * by side, tallest first, on a strip that is trimmed in turn.
 */
#pragma once
// A deliberately literal model of the cut loop, for comparison with the
// tool: every trim rescans its margins, every flood fill gets a fresh
// visited grid the size of the view, every sprite is cut from a copy of the
// whole view. Slow, but easy to check line by line.

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>

#include "tests/test_support.h"

namespace test {

struct ModelResult {
  std::string lines; // the sprite lines, CR LF after each
  Image strip;       // trimmed; 0 x 0 when there are no sprites
};

// With the defaults just the exact colour is background, pixels connect along edges only, and no
// group is too small to keep.
struct ModelOptions {
  bool eightConnected = false;
  bool alphaIsBackground = false;
  int alphaThreshold = 0; // with alphaIsBackground: alpha at most this is background
  int tolerance = 0;      // every channel within this of the colour's is background
  long long minArea = 0;
  int pad = 1;
};

// The sheet is taken by value because the loop paints over it; the caller's image stays as it was.
inline ModelResult CutModel(Image sheet, uint32_t colour, const ModelOptions& options = {})
{
  // Content as the cut loop sees it; the strip's trim compares colours only.
  auto near = [&](uint32_t pixel) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) > options.tolerance)
        return false;
    return true;
  };
  auto content = [&](uint32_t pixel) {
    return pixel != colour && !(options.alphaIsBackground && int(pixel >> 24) <= options.alphaThreshold) && !near(pixel);
  };
  struct View {
    int x, y, w, h;
  };
  // Takes view coordinates but refers into the sheet itself, so a write through it is seen by
  // later trims and fills.
  auto at = [&](const View& v, int x, int y) -> uint32_t& {
    return sheet.argb[static_cast<size_t>(v.y + y) * sheet.width + v.x + x];
  };
  auto trim = [&](const Image& image, View v, auto differs) {
    auto px = [&](int x, int y) { return image.argb[static_cast<size_t>(v.y + y) * image.width + v.x + x]; };
    int top = 0, bottom = 0, left = 0, right = 0;
    for (bool done = false; top < v.h && !done;) {
      for (int x = 0; x < v.w && !done; ++x)
        done = differs(px(x, top));
      if (!done)
        ++top;
    }
    // Stops with one row left. A 4 x 3 view without content ends with top 3 and bottom 2, so h is
    // -2 and the view comes back unchanged; the caller needs uniform() to tell that case.
    for (bool done = false; v.h - 1 - bottom >= 1 && !done;) {
      for (int x = 0; x < v.w && !done; ++x)
        done = differs(px(x, v.h - 1 - bottom));
      if (!done)
        ++bottom;
    }
    for (bool done = false; left < v.w && !done;) {
      for (int y = 0; y < v.h && !done; ++y)
        done = differs(px(left, y));
      if (!done)
        ++left;
    }
    for (bool done = false; v.w - 1 - right >= 1 && !done;) {
      for (int y = 0; y < v.h && !done; ++y)
        done = differs(px(v.w - 1 - right, y));
      if (!done)
        ++right;
    }
    const int w = v.w - left - right, h = v.h - top - bottom;
    return w > 0 && h > 0 ? View{v.x + left, v.y + top, w, h} : v;
  };
  auto uniform = [&](const View& v) {
    for (int y = 0; y < v.h; ++y)
      for (int x = 0; x < v.w; ++x)
        if (content(at(v, x, y)))
          return false;
    return true;
  };

  ModelResult result;
  std::vector<Image> sprites;
  View view = trim(sheet, {0, 0, sheet.width, sheet.height}, content);
  while (!uniform(view)) {
    int seed = 0;
    // Ends within the row: the trim left content in row 0 of any view that is not uniform.
    while (!content(at(view, seed, 0)))
      ++seed;
    std::vector<char> visited(static_cast<size_t>(view.w) * view.h, 0);
    std::deque<std::pair<int, int>> queue{{seed, 0}};
    long long area = 1;
    visited[static_cast<size_t>(seed)] = 1;
    int sx = seed, sy = 0, ex = seed, ey = 0;
    while (!queue.empty()) {
      auto [px, py] = queue.front();
      queue.pop_front();
      // Edge neighbours come first, so taking the first four entries leaves out the diagonals.
      const int offsets[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
      for (int k = 0; k < (options.eightConnected ? 8 : 4); ++k) {
        const auto [dx, dy] = offsets[k];
        const int nx = px + dx, ny = py + dy;
        if (nx < 0 || ny < 0 || nx >= view.w || ny >= view.h || visited[static_cast<size_t>(ny) * view.w + nx])
          continue;
        if (content(at(view, nx, ny))) {
          queue.emplace_back(nx, ny);
          ++area;
          sx = std::min(sx, nx), ex = std::max(ex, nx), sy = std::min(sy, ny), ey = std::max(ey, ny);
        }
        // Marked on being queued, not on being taken out, so a pixel reached from two sides counts
        // once in the area.
        visited[static_cast<size_t>(ny) * view.w + nx] = 1;
      }
    }
    const bool keep = area >= options.minArea;
    // The coordinates are relative to the current view, not the sheet, so sy is always 0.
    if (keep)
      result.lines += "sx: " + std::to_string(sx) + ", sy: " + std::to_string(sy) + ", ex: " + std::to_string(ex) +
                    ", ey: " + std::to_string(ey) + "\r\n";
    Image sprite = MakeImage(ex - sx + 1, ey - sy + 1, 0);
    for (int y = sy; y <= ey; ++y)
      for (int x = sx; x <= ex; ++x)
        sprite.argb[static_cast<size_t>(y - sy) * sprite.width + x - sx] = at(view, x, y);
    // The whole box is cleared, including pixels of other groups inside it, which went into this
    // sprite's copy. Groups below minArea are cleared too, or the next round would start from the
    // same seed again.
    for (int y = sy; y <= ey; ++y)
      for (int x = sx; x <= ex; ++x)
        at(view, x, y) = colour;
    if (keep)
      sprites.push_back(sprite);
    view = trim(sheet, view, content);
  }

  // Stable, so sprites of equal height keep the order they were cut in.
  std::stable_sort(sprites.begin(), sprites.end(), [](const Image& a, const Image& b) { return a.height > b.height; });
  int width = 0;
  // Each sprite brings its padding, the last one too: widths 2 and 1 with pad 1 make 5 columns,
  // and the trim below takes off the trailing one.
  for (const auto& s : sprites)
    width += s.width + options.pad;
  Image strip = MakeImage(width, sprites.empty() ? 0 : sprites.front().height, colour);
  int x0 = 0;
  for (const auto& s : sprites) {
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        strip.argb[static_cast<size_t>(y) * strip.width + x0 + x] = s.at(x, y);
    x0 += s.width + options.pad;
  }
  const View t = trim(strip, {0, 0, strip.width, strip.height}, [&](uint32_t pixel) { return pixel != colour; });
  result.strip = MakeImage(t.w, t.h, 0);
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x)
      result.strip.argb[static_cast<size_t>(y) * t.w + x] = strip.at(t.x + x, t.y + y);
  return result;
}

} // namespace test
