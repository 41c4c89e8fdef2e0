// The packed layout's time for many sprites: 65,536 random sizes from 4 to
// 48 pixels a side by default, laid out without a size limit, the fill of
// the page and the median of five runs on standard output.
//
// Usage: bench_pack_time [SPRITES]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/layout/layout.h"

int main(int argc, char** argv)
{
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 65536;
  std::mt19937 random(65536);
  std::vector<SpriteSize> sizes(count);
  double boxes = 0;
  for (SpriteSize& s : sizes) {
    s = {static_cast<int32_t>(4 + random() % 45), static_cast<int32_t>(4 + random() % 45)};
    boxes += static_cast<double>(s.w) * s.h;
  }
  std::vector<double> seconds;
  Layout layout;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    layout = LayOut(sizes, {0, LayoutKind::Packed});
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  const PageSize page = layout.pages.at(0);
  std::printf("%zu sprites: page %d x %d, fill %.1f %%, median %.3f s (min %.3f s)\n", count, page.width, page.height,
              100.0 * boxes / (static_cast<double>(page.width) * page.height), seconds[2], seconds[0]);
}
