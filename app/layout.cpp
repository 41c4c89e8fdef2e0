#include "app/layout.h"

#include <algorithm>
#include <new>
#include <numeric>

Layout LayOutStrip(const std::vector<SpriteSize>& sizes, const LayoutOptions& options)
{
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a].h > sizes[b].h; });

  Layout layout;
  layout.frames.resize(sizes.size());
  int64_t x = 0;
  for (size_t i : order) {
    if (x > 0)
      x += options.gap;
    if (x + sizes[i].w > INT32_MAX)
      throw std::bad_alloc();
    layout.frames[i] = {static_cast<int32_t>(x), 0, sizes[i].w, sizes[i].h};
    x += sizes[i].w;
  }
  layout.width = static_cast<int32_t>(x);
  layout.height = order.empty() ? 0 : sizes[order.front()].h;
  return layout;
}

std::vector<SpriteSize> SizesOf(const std::vector<Timg>& sprites)
{
  std::vector<SpriteSize> sizes;
  sizes.reserve(sprites.size());
  for (const Timg& t : sprites)
    sizes.push_back({t.w, t.h});
  return sizes;
}
