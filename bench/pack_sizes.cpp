// The packed layout of sizes read from standard input, one "W H" a line:
// prints the page as "WIDTH HEIGHT PAGES SECONDS", without a size limit and
// without gaps, like the packers bench/pack_compare.mjs compares it with.
//
// Usage: bench_pack_sizes [--rotate] <sizes

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "core/layout/layout.h"

int main(int argc, char** argv)
{
  LayoutOptions options{0, LayoutKind::Packed};
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--rotate") == 0)
      options.rotate = true;
  std::vector<SpriteSize> sizes;
  SpriteSize s;
  while (std::cin >> s.w >> s.h)
    sizes.push_back(s);
  const auto start = std::chrono::steady_clock::now();
  const Layout layout = LayOut(sizes, options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d %d %zu %.3f\n", layout.pages.at(0).width, layout.pages.at(0).height, layout.pages.size(), seconds);
}
