#include "core/layout/layout.h"

Layout LayOutStrip(const std::vector<SpriteSize>& sizes, const LayoutOptions& options)
{
  Layout layout;
  layout.frames.resize(sizes.size());
  layout.page.resize(sizes.size());
  int64_t x = 0;
  int32_t height = 0;
  auto endPage = [&] { layout.pages.push_back({static_cast<int32_t>(x), height}); };
  for (size_t i : TallestFirst(sizes)) {
    if (x > 0 && options.maxWidth > 0 && x + options.gap + sizes[i].w > options.maxWidth) {
      endPage();
      x = 0;
      height = 0;
    }
    if (x > 0)
      x += options.gap;
    PageSide(x + sizes[i].w); // refuses a page wider than a pixmap can be
    layout.frames[i] = {static_cast<int32_t>(x), 0, sizes[i].w, sizes[i].h};
    layout.page[i] = static_cast<int32_t>(layout.pages.size());
    // Tallest first: the page's first sprite sets its height.
    if (x == 0)
      height = sizes[i].h;
    x += sizes[i].w;
  }
  endPage();
  return layout;
}
