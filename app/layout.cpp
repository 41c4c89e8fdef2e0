/*
 * Places sprites on pages by their sizes alone. LayOut adds the extrusion to the sizes, runs the
 * layout chosen from LAYOUTS, takes the extrusion off the frames again and rounds pages up to
 * powers of two if asked; then it checks the limits and that frames lie inside their pages.
 * LayOutShared wraps LayOut so that equal sprites take one place between them.
 */
#include "app/layout.h"

#include "image/invariant.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// One line of the table that LayOut searches by kind and LayoutKindNamed by name. LayOut is the
// caller of layOut and passes it sizes that already include the extrusion.
struct LayoutEntry {
  const char* name;
  LayoutKind kind;
  // Lays out under a limit on pages, which only the packer needs while it
  // works: the others are checked once they are done.
  Layout (*layOut)(const std::vector<SpriteSize>&, const LayoutOptions&, int64_t pageLimit);
};

// Every layout, once: the options take their names from here.
constexpr LayoutEntry LAYOUTS[] = {
    {"strip", LayoutKind::Strip,
     [](const std::vector<SpriteSize>& sizes, const LayoutOptions& options, int64_t) {
       return LayOutStrip(sizes, options);
     }},
    {"rows", LayoutKind::Rows,
     [](const std::vector<SpriteSize>& sizes, const LayoutOptions& options, int64_t) {
       return LayOutRows(sizes, options);
     }},
    {"packed", LayoutKind::Packed, LayOutPacked},
};

// The largest power of two not above n (n > 0).
int32_t FloorPowerOfTwo(int32_t n)
{
  // Comparing with n / 2 instead of doubling first keeps p from overflowing. For n = 1000, p
  // reaches 512 and stops, as 512 is above 500.
  int32_t p = 1;
  while (p <= n / 2)
    p *= 2;
  return p;
}

int32_t CeilPowerOfTwo(int32_t n)
{
  // 64 bits let p pass the int32_t range: for n above 2^30 it reaches 2^31, which PageSide
  // refuses. A side of 0 becomes 1.
  int64_t p = 1;
  while (p < n)
    p *= 2;
  return PageSide(p);
}

// Refuses pages that would pass the limits, before any is composed.
void CheckPages(const std::vector<PageSize>& pages, const ResultLimits& limits)
{
  if (static_cast<int64_t>(pages.size()) > limits.pages)
    throw ResultTooLarge::Pages(static_cast<int64_t>(pages.size()), limits.pages);
  // The total runs over the pages, so many small pages can pass the limit together; the exception
  // then carries the size of the page that crossed it. Reaching a limit exactly is allowed.
  int64_t pixels = 0;
  for (const PageSize& page : pages) {
    if (page.width > MAX_READABLE_SIDE || page.height > MAX_READABLE_SIDE)
      throw ResultTooLarge::Unreadable(std::max(page.width, page.height));
    pixels += int64_t{page.width} * page.height;
    if (pixels > limits.pixels)
      throw ResultTooLarge::Page(page.width, page.height, pixels, limits.pixels);
  }
}

} // namespace

Layout LayOut(const std::vector<SpriteSize>& sizes, const LayoutOptions& options, const ResultLimits& limits)
{
  LayoutOptions inner = options;
  // With a limit of 1000, a page 900 wide would round up to 1024 and pass it; under 512 it cannot.
  // The price is that a sprite 600 wide is refused, though 1000 would hold it.
  if (options.pot) {
    // Pages are rounded up afterwards, so the limits must be powers of two.
    if (inner.maxWidth > 0)
      inner.maxWidth = FloorPowerOfTwo(inner.maxWidth);
    if (inner.maxHeight > 0)
      inner.maxHeight = FloorPowerOfTwo(inner.maxHeight);
  }
  // The extrusion goes on both sides of a sprite, hence twice: 16 x 10 with an extrusion of 2 is
  // laid out as 20 x 14. The sums are 64-bit so that the checks below see the true size before
  // PageSide narrows it. A limit of 0 means none.
  const int64_t grow = int64_t{2} * options.extrude;
  std::vector<SpriteSize> boxes;
  boxes.reserve(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int64_t w = sizes[i].w + grow, h = sizes[i].h + grow;
    if ((inner.maxWidth > 0 && w > inner.maxWidth) || (inner.maxHeight > 0 && h > inner.maxHeight))
      throw LayoutTooSmall("sprite " + std::to_string(i) + " (" + std::to_string(w) + " x " + std::to_string(h) +
                           (grow > 0 ? " with extrusion" : "") + ") is larger than a page of " +
                           std::to_string(inner.maxWidth) + " x " + std::to_string(inner.maxHeight));
    boxes.push_back({PageSide(w), PageSide(h)});
  }

  // Every LayoutKind needs its line in LAYOUTS, as the entry found is used without a test for the
  // end.
  const auto entry = std::find_if(std::begin(LAYOUTS), std::end(LAYOUTS),
                                  [&](const LayoutEntry& e) { return e.kind == options.kind; });
  Layout layout = entry->layOut(boxes, inner, limits.pages);
  // Turns the grown boxes back into the sprites' own rectangles: a box of 20 x 14 at 0, 0 with an
  // extrusion of 2 becomes 16 x 10 at 2, 2.
  for (PixelRect& f : layout.frames)
    f = {f.x + options.extrude, f.y + options.extrude, f.w - 2 * options.extrude, f.h - 2 * options.extrude};
  layout.extrude = options.extrude;
  if (options.pot)
    for (PageSize& page : layout.pages)
      page = {CeilPowerOfTwo(page.width), CeilPowerOfTwo(page.height)};
  // The layouts place sizes without touching pixels, so the pages are
  // checked once they are known, before anything is composed.
  CheckPages(layout.pages, limits);
  // Every frame, with its extrusion, lies inside its page.
  for (size_t i = 0; i < layout.frames.size(); ++i) {
    const PixelRect& f = layout.frames[i];
    SPRITESTRIP_ASSERT(layout.page[i] >= 0 && static_cast<size_t>(layout.page[i]) < layout.pages.size());
    const PageSize& page = layout.pages[static_cast<size_t>(layout.page[i])];
    SPRITESTRIP_ASSERT(f.x - options.extrude >= 0 && f.y - options.extrude >= 0 && f.w >= 0 && f.h >= 0);
    SPRITESTRIP_ASSERT(int64_t{f.x} + f.w + options.extrude <= page.width &&
                       int64_t{f.y} + f.h + options.extrude <= page.height);
  }
  return layout;
}

Layout LayOutShared(const std::vector<SpriteSize>& sizes, const std::vector<size_t>& original,
                    const LayoutOptions& options, const ResultLimits& limits)
{
  // Expects original as FindDuplicates returns it, one entry per size, with copies pointing at a
  // sprite that points at itself. For 0, 1, 0, 3 the sizes of sprites 0, 1 and 3 are laid out, and
  // placeOf holds 0, 1, 0, 2; the 0 of sprite 2 is a filler that is not read.
  std::vector<SpriteSize> distinct;
  std::vector<size_t> placeOf(sizes.size()); // each original's place in distinct
  for (size_t i = 0; i < sizes.size(); ++i)
    if (original[i] == i) {
      placeOf[i] = distinct.size();
      distinct.push_back(sizes[i]);
    }
  const Layout inner = LayOut(distinct, options, limits);
  Layout layout;
  layout.pages = inner.pages;
  layout.extrude = inner.extrude;
  layout.drawn = original;
  layout.frames.reserve(sizes.size());
  layout.page.reserve(sizes.size());
  if (!inner.rotated.empty())
    layout.rotated.reserve(sizes.size());
  // Spreads the result back over the full list, so indexes match the caller's sprites again; a
  // copy gets the same frame and page as its original. An empty rotated stays empty.
  for (size_t i = 0; i < sizes.size(); ++i) {
    const size_t place = placeOf[original[i]];
    layout.frames.push_back(inner.frames[place]);
    layout.page.push_back(inner.page[place]);
    if (!inner.rotated.empty())
      layout.rotated.push_back(inner.rotated[place]);
  }
  return layout;
}

std::optional<LayoutKind> LayoutKindNamed(const std::string& name)
{
  for (const LayoutEntry& e : LAYOUTS)
    if (name == e.name)
      return e.kind;
  return std::nullopt;
}

std::string LayoutNames()
{
  std::string names;
  // The separator goes before a name: none for the first, " or " for the last, a comma between.
  // The table gives "strip, rows or packed".
  for (size_t i = 0; i < std::size(LAYOUTS); ++i)
    names += (i == 0 ? "" : i + 1 == std::size(LAYOUTS) ? " or " : ", ") + std::string(LAYOUTS[i].name);
  return names;
}

std::vector<std::vector<size_t>> SpritesByPage(const Layout& layout)
{
  // Page numbers must lie within layout.pages, as LayOut asserts. Indexes rise within a page, and
  // a page without sprites keeps an empty list.
  std::vector<std::vector<size_t>> byPage(layout.pages.size());
  for (size_t i = 0; i < layout.page.size(); ++i)
    byPage[static_cast<size_t>(layout.page[i])].push_back(i);
  return byPage;
}

std::vector<SpriteSize> SizesOf(const std::vector<Sprite>& sprites)
{
  std::vector<SpriteSize> sizes;
  sizes.reserve(sprites.size());
  for (const Sprite& t : sprites)
    sizes.push_back({t.w, t.h});
  return sizes;
}

std::vector<size_t> TallestFirst(const std::vector<SpriteSize>& sizes)
{
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // The sort is stable, so equal heights keep their given order: heights 8, 16, 8 give 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a].h > sizes[b].h; });
  return order;
}

int32_t PageSide(int64_t side)
{
  // The one narrowing point for 64-bit sides: too large a value throws here instead of wrapping to
  // a wrong size.
  if (side > INT32_MAX)
    throw ResultTooLarge::Side(side, INT32_MAX);
  return static_cast<int32_t>(side);
}

int64_t NearSquareWidth(const std::vector<SpriteSize>& sizes, int32_t gap)
{
  // Takes the side of a square with the area of the sprites, each grown by one gap both ways. Four
  // of 10 x 10 with a gap of 1 make 4 * 121 = 484, so 22, enough for two abreast (21). The widest
  // sprite sets the least width: a single 100 x 1 without a gap gives 100, not 10. No sprites give
  // 0.
  double area = 0;
  int64_t widest = 0;
  for (const SpriteSize& s : sizes) {
    area += static_cast<double>(s.w + gap) * (s.h + gap);
    widest = std::max<int64_t>(widest, s.w);
  }
  return std::max(widest, static_cast<int64_t>(std::ceil(std::sqrt(area))));
}
