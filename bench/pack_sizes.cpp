// The packed layout of sizes read from standard input, one "W H" a line:
// prints the first page as "WIDTH HEIGHT PAGES SECONDS", without gaps and,
// unless --max-size gives one, without a size limit, like the packers
// bench/pack_compare.mjs compares it with.
//
// Usage: bench_pack_sizes [--rotate] [--max-size WxH] <sizes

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
    else if (std::strcmp(argv[i], "--max-size") == 0 && i + 1 < argc &&
             std::sscanf(argv[++i], "%dx%d", &options.maxWidth, &options.maxHeight) != 2)
      return 2;
  std::vector<SpriteSize> sizes;
  SpriteSize s;
  while (std::cin >> s.w >> s.h)
    sizes.push_back(s);
  const auto start = std::chrono::steady_clock::now();
  const Layout layout = LayOut(sizes, options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d %d %zu %.3f\n", layout.pages.at(0).width, layout.pages.at(0).height, layout.pages.size(), seconds);
}
