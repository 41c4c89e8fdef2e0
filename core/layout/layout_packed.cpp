#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/layout/layout.h"
#include "core/layout/layout_maxrects.h"
#include "core/layout/layout_pages.h"

namespace {

// The skyline: the top edge of everything placed so far, as segments left
// to right, each at its height, covering the page's width without gaps.
struct Segment {
  int64_t x, y, w;
};

class Skyline {
public:
  // Pits narrower than narrowest can never take a box: they are filled.
  Skyline(int64_t width, int64_t height, int64_t narrowest)
      : _width(width), _height(height), _narrowest(narrowest), _segments{{0, 0, width}}
  {
  }

  // Places a w x h box (with turn, or h x w, setting turned) where its top
  // edge ends lowest (then on the narrowest segment); false when it fits
  // nowhere.
  bool Place(int64_t w, int64_t h, bool turn, int64_t& outX, int64_t& outY, bool& turned)
  {
    Spot best;
    Find(w, h, best);
    turned = false;
    if (turn && w != h) {
      Spot other = best;
      Find(h, w, other);
      if (other.segment != best.segment || other.top != best.top) {
        best = other;
        turned = true;
        std::swap(w, h);
      }
    }
    if (best.segment == SIZE_MAX)
      return false;
    outX = _segments[best.segment].x;
    outY = best.y;
    Raise(best.segment, w, best.top);
    return true;
  }

  // Whether no box with a side of h or more can ever be placed again.
  bool Full(int64_t h) const
  {
    for (const Segment& segment : _segments)
      if (segment.y + h <= _height)
        return false;
    return true;
  }

private:
  struct Spot {
    size_t segment = SIZE_MAX;
    int64_t top = INT64_MAX, width = INT64_MAX, y = 0;
  };

  // Improves best with the lowest place for a w x h box.
  void Find(int64_t w, int64_t h, Spot& best) const
  {
    for (size_t i = 0; i < _segments.size() && _segments[i].x + w <= _width; ++i) {
      int64_t y = 0;
      for (size_t j = i; j < _segments.size() && _segments[j].x < _segments[i].x + w && y + h <= best.top; ++j)
        y = std::max(y, _segments[j].y);
      const int64_t top = y + h;
      if (top > _height || top > best.top || (top == best.top && _segments[i].w >= best.width))
        continue;
      best = {i, top, _segments[i].w, y};
    }
  }

private:
  void Raise(size_t i, int64_t w, int64_t top)
  {
    const int64_t left = _segments[i].x, right = left + w;
    size_t end = i; // segments [i, end) lie wholly under the box
    while (end < _segments.size() && _segments[end].x + _segments[end].w <= right)
      ++end;
    if (end < _segments.size() && _segments[end].x < right) { // cut the one sticking out
      _segments[end].w -= right - _segments[end].x;
      _segments[end].x = right;
    }
    _segments.erase(_segments.begin() + static_cast<ptrdiff_t>(i), _segments.begin() + static_cast<ptrdiff_t>(end));
    _segments.insert(_segments.begin() + static_cast<ptrdiff_t>(i), {left, top, w});
    // Neighbours at the same height become one segment.
    if (i + 1 < _segments.size() && _segments[i + 1].y == top) {
      _segments[i].w += _segments[i + 1].w;
      _segments.erase(_segments.begin() + static_cast<ptrdiff_t>(i + 1));
    }
    if (i > 0 && _segments[i - 1].y == top) {
      _segments[i - 1].w += _segments[i].w;
      _segments.erase(_segments.begin() + static_cast<ptrdiff_t>(i));
      --i;
    }
    FillPit(i + 1);
    if (i > 0)
      FillPit(i - 1);
  }

  // A segment lower than both neighbours and too narrow for any box rises
  // to the lower neighbour and joins it.
  void FillPit(size_t k)
  {
    if (k >= _segments.size() || _segments[k].w >= _narrowest)
      return;
    const int64_t left = k > 0 ? _segments[k - 1].y : INT64_MAX;
    const int64_t right = k + 1 < _segments.size() ? _segments[k + 1].y : INT64_MAX;
    if (_segments[k].y >= std::min(left, right) || std::min(left, right) == INT64_MAX)
      return;
    const size_t into = left <= right ? k - 1 : k + 1;
    _segments[into].w += _segments[k].w;
    if (into > k)
      _segments[into].x = _segments[k].x;
    _segments.erase(_segments.begin() + static_cast<ptrdiff_t>(k));
  }

  int64_t _width, _height, _narrowest;
  std::vector<Segment> _segments;
};

// How many sprites one try may place, summed over the tries.
constexpr size_t MANY_SPRITES = 100000;
// The free-rectangle search's budget, in box-against-free-rectangle tests
// (tens of millions: a fraction of a second), counted, not timed, so the
// layout stays the same from run to run. Its cost grows with the square of
// the sprites (or the cube, best-first): the search ends when it is spent.
constexpr int64_t FREE_RECT_BUDGET = 60000000;
// More sprites than this are packed by the skyline alone: a free-rectangle
// packing of them would spend the search's budget before it ends, and large
// sets pack densely anyway.
constexpr size_t FREE_RECT_SPRITES = 4096;
// Up to this many sprites, the free-rectangle packer places best-first.
constexpr size_t BEST_FIRST_SPRITES = 128;
// Up to this many sprites, more of the free-rectangle packer's tries are
// made, on pages of this many widths, in both directions.
constexpr size_t FEW_SPRITES = 128;
constexpr double FEW_SPRITES_WIDTHS = 13;
constexpr int64_t SKYLINE_WIDTHS = 256;
constexpr int64_t FEW_SPRITES_BUDGET = 2000000;
// Sprites that fill several pages of a size limit are packed onto them by
// free rectangles when a page would take at most this many of them (each
// box's place costs a look at its page's free rectangles, about as many as
// the page's boxes).
constexpr double PAGE_SPRITES = 4096;
// Pages of the free-rectangle search are at most this many times as long as
// wide or as wide as long.
constexpr int64_t LONGEST_SIDE_RATIO = 4;

// Largest first by key, equal keys in their order.
template <typename Key>
std::vector<size_t> SortedBy(const std::vector<SpriteSize>& sizes, Key key)
{
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(sizes[a]) > key(sizes[b]); });
  return order;
}

struct Packing {
  Layout layout;
  double area = 0; // of all pages

  // Fewer pages first, then less area.
  bool Beats(const Packing& o) const
  {
    return layout.pages.size() < o.layout.pages.size() ||
           (layout.pages.size() == o.layout.pages.size() && area < o.area);
  }
};

double AreaOf(const Layout& layout)
{
  double area = 0;
  for (const PageSize& p : layout.pages)
    area += static_cast<double>(p.width) * p.height;
  return area;
}

// Packs boxes in the given order onto pages of width x height; each box
// carries gap pixels right and below, which may hang over the page's edge.
// With turn, a box lies turned where its top edge ends lower so. Throws
// ResultTooLarge when the boxes need more than pageLimit pages.
Packing Pack(const std::vector<SpriteSize>& sizes, const std::vector<size_t>& order, int64_t width, int64_t height,
             int64_t gap, bool turn, int64_t pageLimit)
{
  Packing packing;
  Layout& layout = packing.layout;
  layout.frames.resize(sizes.size());
  layout.page.resize(sizes.size());
  if (turn)
    layout.rotated.assign(sizes.size(), 0);
  int64_t narrowest = INT64_MAX, lowest = INT64_MAX;
  for (const SpriteSize& s : sizes) {
    narrowest = std::min<int64_t>(narrowest, (turn ? std::min(s.w, s.h) : s.w) + gap);
    lowest = std::min<int64_t>(lowest, (turn ? std::min(s.w, s.h) : s.h) + gap);
  }
  std::vector<Skyline> skylines;
  // The pages that may still take a box, linked in page order: a full page
  // leaves the list, so a sheet of a box a page costs time in proportion to
  // its boxes, not boxes times pages.
  std::vector<size_t> nextOpen;
  constexpr size_t END = SIZE_MAX;
  size_t firstOpen = END, lastOpen = END;
  for (size_t i : order) {
    int64_t w = sizes[i].w, h = sizes[i].h;
    int64_t x = 0, y = 0;
    size_t page = END;
    bool turned = false;
    for (size_t p = firstOpen, before = END; p != END; p = nextOpen[p]) {
      if (skylines[p].Place(w + gap, h + gap, turn, x, y, turned)) {
        page = p;
        break;
      }
      if (!skylines[p].Full(lowest)) {
        before = p;
        continue;
      }
      (before == END ? firstOpen : nextOpen[before]) = nextOpen[p];
      if (lastOpen == p)
        lastOpen = before;
    }
    if (page == END) {
      if (static_cast<int64_t>(skylines.size()) >= pageLimit)
        throw ResultTooLarge::Pages(static_cast<int64_t>(skylines.size()) + 1, pageLimit);
      page = skylines.size();
      skylines.emplace_back(width + gap, height + gap, narrowest);
      nextOpen.push_back(END);
      (lastOpen == END ? firstOpen : nextOpen[lastOpen]) = page;
      lastOpen = page;
      layout.pages.push_back({});
      skylines.back().Place(w + gap, h + gap, turn, x, y, turned);
    }
    if (turned) {
      std::swap(w, h);
      layout.rotated[i] = 1;
    }
    const int32_t right = PageSide(x + w), bottom = PageSide(y + h);
    layout.frames[i] = {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                        static_cast<int32_t>(h)};
    layout.page[i] = static_cast<int32_t>(page);
    PageSize& size = layout.pages[page];
    size = {std::max(size.width, right), std::max(size.height, bottom)};
  }
  if (layout.pages.empty())
    layout.pages.push_back({});
  packing.area = AreaOf(layout);
  return packing;
}

// One page from the free-rectangle packer's places.
Packing OnePage(const std::vector<SpriteSize>& sizes, const std::vector<PlacedBox>& placed, bool turn)
{
  Packing packing;
  Layout& layout = packing.layout;
  layout.pages.push_back({});
  layout.page.assign(sizes.size(), 0);
  layout.frames.resize(sizes.size());
  if (turn)
    layout.rotated.assign(sizes.size(), 0);
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int32_t w = placed[i].turned ? sizes[i].h : sizes[i].w, h = placed[i].turned ? sizes[i].w : sizes[i].h;
    layout.frames[i] = {PageSide(placed[i].x), PageSide(placed[i].y), w, h};
    if (turn)
      layout.rotated[i] = placed[i].turned ? 1 : 0;
    PageSize& page = layout.pages[0];
    page = {std::max(page.width, PageSide(placed[i].x + w)), std::max(page.height, PageSide(placed[i].y + h))};
  }
  packing.area = AreaOf(layout);
  return packing;
}

// Free-rectangle packings of every sprite on one page, each try a page of
// one width and height whose placed boxes' bounds become the candidate;
// best takes every candidate that beats it. Each search spends budget.
class FreeRectTries {
public:
  FreeRectTries(const std::vector<SpriteSize>& sizes, const LayoutOptions& options, Packing& best)
      : _sizes(sizes), _options(options), _best(best)
  {
    const int64_t gap = options.gap;
    _boxes.reserve(sizes.size());
    for (const SpriteSize& s : sizes) {
      _area += static_cast<double>(s.w) * s.h;
      widest = std::max<int64_t>(widest, options.rotate ? std::min(s.w, s.h) : s.w);
      _tallest = std::max<int64_t>(_tallest, options.rotate ? std::min(s.w, s.h) : s.h);
      _boxes.push_back({static_cast<int32_t>(s.w + gap), static_cast<int32_t>(s.h + gap)});
    }
    square = std::sqrt(_area);
    maxWidth = options.maxWidth > 0 ? options.maxWidth : INT64_MAX / 4;
    _maxHeight = options.maxHeight > 0 ? options.maxHeight : INT64_MAX / 4;
  }

  // The least height at which the boxes fit a page of width, found by
  // halving between the least any page could have and high (each page
  // tried a candidate); nothing is tried when that range is empty.
  void Least(const std::vector<size_t>& order, FreeRectRule rule, bool bestFirst, int64_t width, int64_t high)
  {
    int64_t low = std::max(_tallest, static_cast<int64_t>(std::ceil(_area / static_cast<double>(width))));
    high = std::min(high, _maxHeight);
    if (low > high || !Try(order, rule, bestFirst, width, high))
      return;
    while (low < high && budget >= 0) {
      const int64_t mid = low + (high - low) / 2;
      if (Try(order, rule, bestFirst, width, mid))
        high = mid;
      else
        low = mid + 1;
    }
  }

  // Only pages smaller than the best so far can have width for a side.
  int64_t BelowBest(int64_t width) const { return static_cast<int64_t>(_best.area / static_cast<double>(width)); }

  int64_t budget = FREE_RECT_BUDGET;
  // Whether a try ends once its page could no longer beat the best.
  bool giveUpLarger = false;
  int64_t widest = 0, maxWidth = 0;
  double square = 0;

private:
  // Whether the boxes fit (or might: a try given up as larger than the
  // best so far counts as fitting).
  bool Try(const std::vector<size_t>& order, FreeRectRule rule, bool bestFirst, int64_t width, int64_t height)
  {
    const int64_t gap = _options.gap;
    GiveUpAt giveUp;
    if (giveUpLarger)
      giveUp = {static_cast<int64_t>(_best.area), gap};
    const FreeRectPacking placed =
        PackFreeRects(_boxes, order, width + gap, height + gap, rule, bestFirst, _options.rotate, budget, giveUp);
    if (placed.outcome != FreeRectOutcome::Placed)
      return placed.outcome == FreeRectOutcome::Larger;
    Packing packing = OnePage(_sizes, placed.placed, _options.rotate);
    const PageSize page = packing.layout.pages[0];
    const bool longish = _options.maxWidth == 0 && _options.maxHeight == 0 &&
                         (page.width > LONGEST_SIDE_RATIO * page.height || page.height > LONGEST_SIDE_RATIO * page.width);
    if (!longish && packing.Beats(_best))
      _best = std::move(packing);
    return true;
  }

  const std::vector<SpriteSize>& _sizes;
  const LayoutOptions& _options;
  Packing& _best;
  std::vector<SpriteSize> _boxes;
  double _area = 0;
  int64_t _tallest = 0, _maxHeight = 0;
};

constexpr FreeRectRule FREE_RECT_RULES[] = {FreeRectRule::Area, FreeRectRule::ShortSide, FreeRectRule::Contact,
                                            FreeRectRule::BottomLeft, FreeRectRule::LongSide};

// Widths from half to twice the square root of the sprites' area, count
// of them in even steps of ratio, the near-square ones first.
std::vector<int64_t> WidthsNearSquare(const FreeRectTries& tries, double count)
{
  const double ratio = std::pow(4.0, 1.0 / (count - 1));
  std::vector<double> scales;
  for (double up = 1.0, down = 1.0 / ratio; up <= 2.0 || down >= 0.5; up *= ratio, down /= ratio) {
    if (up <= 2.0)
      scales.push_back(up);
    if (down >= 0.5)
      scales.push_back(down);
  }
  std::vector<int64_t> widths;
  for (const double scale : scales) {
    const int64_t width =
        std::min(tries.maxWidth, std::max(tries.widest, static_cast<int64_t>(std::ceil(tries.square * scale))));
    if (std::find(widths.begin(), widths.end(), width) == widths.end())
      widths.push_back(width);
  }
  return widths;
}

// For sprites on one page: the free-rectangle packer under each rule, on
// pages of several widths (more for fewer sprites), each at the least
// height it fits below the best area so far. Best-first for few sprites,
// otherwise in each of the orders.
void SearchFreeRects(const std::vector<SpriteSize>& sizes, const std::vector<std::vector<size_t>>& orders,
                     const LayoutOptions& options, Packing& best)
{
  const size_t n = sizes.size();
  FreeRectTries tries(sizes, options, best);
  const bool bestFirst = n <= BEST_FIRST_SPRITES;
  const double count = std::clamp(2e6 / (static_cast<double>(n) * static_cast<double>(n)), 3.0, 40.0);
  for (const int64_t width : WidthsNearSquare(tries, count))
    for (const FreeRectRule rule : FREE_RECT_RULES)
      for (size_t o = 0; o < (bestFirst ? 1 : orders.size()); ++o) {
        if (tries.budget < 0 || best.layout.pages.size() > 1)
          return;
        tries.Least(orders[o], rule, bestFirst, width, tries.BelowBest(width));
      }
}

// For few sprites: the skyline at every width from half to twice the
// square root of the sprites' area (at most SKYLINE_WIDTHS of them), in
// each order. A try is one pass over the sprites: cheap.
void SearchSkylines(const std::vector<SpriteSize>& sizes, const std::vector<std::vector<size_t>>& orders,
                    const LayoutOptions& options, int64_t pageLimit, Packing& best)
{
  const int64_t height = options.maxHeight > 0 ? options.maxHeight : INT64_MAX / 4;
  const int64_t square = NearSquareWidth(sizes, options.gap);
  int64_t widest = 0;
  for (const SpriteSize& s : sizes)
    widest = std::max<int64_t>(widest, s.w);
  int64_t first = std::max(widest, square / 2), last = 2 * square;
  if (options.maxWidth > 0)
    last = std::min<int64_t>(last, options.maxWidth);
  const int64_t step = std::max<int64_t>(1, (last - first) / SKYLINE_WIDTHS);
  for (int64_t width = first; width <= last; width += step)
    for (const std::vector<size_t>& order : orders) {
      Packing packing;
      try {
        packing = Pack(sizes, order, width, height, options.gap, false, pageLimit);
      } catch (const ResultTooLarge&) {
        continue;
      }
      const PageSize page = packing.layout.pages[0];
      const bool longish = options.maxWidth == 0 && options.maxHeight == 0 &&
                           (page.width > LONGEST_SIDE_RATIO * page.height || page.height > LONGEST_SIDE_RATIO * page.width);
      if (!longish && packing.Beats(best))
        best = std::move(packing);
    }
}

// The free-rectangle packer with a budget of its own: each rule in each
// order, then best-first, on pages from the longest allowed down. The
// packer's page is the placed boxes' bounds, often narrower than the width
// tried, so a page taller than the least that fits can win.
void SearchFreeRectsFromLongest(const std::vector<SpriteSize>& sizes, const std::vector<std::vector<size_t>>& orders,
                                const LayoutOptions& options, Packing& best)
{
  FreeRectTries tries(sizes, options, best);
  tries.budget = FEW_SPRITES_BUDGET;
  tries.giveUpLarger = true;
  const std::vector<int64_t> widths = WidthsNearSquare(tries, FEW_SPRITES_WIDTHS);
  // In order first, as those tries cost a box's places each, not all boxes'.
  for (const bool bestFirst : {false, true})
    for (const int64_t width : widths)
      for (const FreeRectRule rule : FREE_RECT_RULES)
        for (size_t o = 0; o < (bestFirst ? 1 : orders.size()); ++o) {
          if (tries.budget < 0)
            return;
          tries.Least(orders[o], rule, bestFirst, width, LONGEST_SIDE_RATIO * width);
        }
}

// For few sprites, after the searches every set gets: the skyline at many
// widths and the free-rectangle packer from the longest page, in orders
// largest first by area, height, longer side, width and perimeter, and as
// given.
void SearchFewSprites(const std::vector<SpriteSize>& sizes, const LayoutOptions& options, int64_t pageLimit,
                      Packing& best)
{
  const std::vector<std::vector<size_t>> orders = {
      SortedBy(sizes, [](SpriteSize s) { return int64_t{s.w} * s.h; }),
      SortedBy(sizes, [](SpriteSize s) { return s.h; }),
      SortedBy(sizes, [](SpriteSize s) { return std::max(s.w, s.h); }),
      SortedBy(sizes, [](SpriteSize s) { return s.w; }),
      SortedBy(sizes, [](SpriteSize s) { return s.w + s.h; }),
      SortedBy(sizes, [](SpriteSize) { return 0; }),
  };
  SearchSkylines(sizes, orders, options, pageLimit, best);
  SearchFreeRectsFromLongest(sizes, orders, options, best);
}

// The layout of sizes with width and height swapped, turned back.
Packing Transposed(const Packing& packing)
{
  Packing out = packing;
  for (PageSize& p : out.layout.pages)
    std::swap(p.width, p.height);
  for (PixelRect& f : out.layout.frames)
    f = {f.y, f.x, f.h, f.w};
  return out;
}

std::vector<SpriteSize> Transposed(const std::vector<SpriteSize>& sizes)
{
  std::vector<SpriteSize> out;
  out.reserve(sizes.size());
  for (const SpriteSize& s : sizes)
    out.push_back({s.h, s.w});
  return out;
}

// Whether the sprites fill more than one page of the size limit, each page
// taking few enough of them for the free-rectangle pages.
bool FillsPages(const std::vector<SpriteSize>& sizes, const LayoutOptions& options)
{
  if (options.maxWidth <= 0 || options.maxHeight <= 0 || sizes.empty())
    return false;
  double area = 0;
  for (const SpriteSize& s : sizes)
    area += static_cast<double>(s.w + options.gap) * (s.h + options.gap);
  const double page = static_cast<double>(options.maxWidth + options.gap) * (options.maxHeight + options.gap);
  return area > page && static_cast<double>(sizes.size()) * page / area <= PAGE_SPRITES;
}

// Free rectangles kept on every page: each order (longest side, area and
// height first) under the short-side and the area rules.
void SearchPages(const std::vector<SpriteSize>& sizes, const LayoutOptions& options, int64_t pageLimit, Packing& best)
{
  const std::vector<std::vector<size_t>> orders = {
      SortedBy(sizes, [](SpriteSize s) { return std::max(s.w, s.h); }),
      SortedBy(sizes, [](SpriteSize s) { return int64_t{s.w} * s.h; }),
      SortedBy(sizes, [](SpriteSize s) { return s.h; }),
  };
  for (const FreeRectRule rule : {FreeRectRule::ShortSide, FreeRectRule::Area})
    for (const std::vector<size_t>& order : orders) {
      Packing packing;
      try {
        packing.layout =
            PackPages(sizes, order, options.maxWidth, options.maxHeight, options.gap, rule, options.rotate, pageLimit);
      } catch (const ResultTooLarge&) {
        continue;
      }
      packing.area = AreaOf(packing.layout);
      if (packing.Beats(best))
        best = std::move(packing);
    }
}

Packing PackBest(const std::vector<SpriteSize>& sizes, const LayoutOptions& options, int64_t pageLimit)
{
  const int64_t height = options.maxHeight > 0 ? options.maxHeight : INT64_MAX / 4;
  // Near-square candidates, the likeliest first; a width limit only caps
  // them, and is a candidate itself: sprites that fill several pages pack
  // best on pages as wide as allowed.
  std::vector<int64_t> widths;
  const int64_t square = NearSquareWidth(sizes, options.gap);
  int64_t widest = 0;
  for (const SpriteSize& s : sizes)
    widest = std::max<int64_t>(widest, s.w);
  for (const double scale : {1.0, 1.1, 0.9, 1.25, 1.5}) {
    int64_t w = std::max(widest, static_cast<int64_t>(static_cast<double>(square) * scale));
    if (options.maxWidth > 0)
      w = std::min<int64_t>(w, options.maxWidth);
    widths.push_back(w);
  }
  if (options.maxWidth > 0 && options.maxHeight > 0)
    widths.push_back(options.maxWidth);

  std::vector<size_t> byHeight = TallestFirst(sizes);
  std::stable_sort(byHeight.begin(), byHeight.end(), [&](size_t a, size_t b) {
    return sizes[a].h != sizes[b].h ? sizes[a].h > sizes[b].h : sizes[a].w > sizes[b].w;
  });
  std::vector<size_t> byArea(sizes.size());
  std::iota(byArea.begin(), byArea.end(), size_t{0});
  std::stable_sort(byArea.begin(), byArea.end(), [&](size_t a, size_t b) {
    return int64_t{sizes[a].w} * sizes[a].h > int64_t{sizes[b].w} * sizes[b].h;
  });

  // Shelves are a packing too: the packer is never worse than the rows.
  Packing best;
  best.layout = LayOutRows(sizes, options);
  best.area = AreaOf(best.layout);
  // Each try costs a pass over the sprites: many sprites get fewer tries,
  // but every width once in height order (the area order is slower and
  // rarely better on many sprites; the widest page often wins there).
  size_t tries = std::clamp<size_t>(MANY_SPRITES / std::max<size_t>(sizes.size(), 1), widths.size(), 2 * widths.size());
  // The skyline offers every box to every open page in turn: over many
  // pages that costs boxes times pages, so many sprites that fill pages
  // get the free-rectangle pages alone.
  const bool pages = FillsPages(sizes, options);
  for (const bool turn : {false, true}) {
    if ((turn && !options.rotate) || (pages && sizes.size() > FREE_RECT_SPRITES))
      break;
    size_t left = tries;
    for (const std::vector<size_t>* order : {&byHeight, &byArea})
      for (const int64_t width : widths) {
        // Counted down without passing zero: a size_t below zero would
        // let the next order try every width.
        if (left == 0)
          break;
        --left;
        // A try needing more pages than the limit is no candidate.
        Packing packing;
        try {
          packing = Pack(sizes, *order, width, height, options.gap, turn, pageLimit);
        } catch (const ResultTooLarge&) {
          continue;
        }
        if (packing.Beats(best))
          best = std::move(packing);
      }
  }
  if (pages)
    SearchPages(sizes, options, pageLimit, best);
  if (best.layout.pages.size() == 1 && sizes.size() <= FREE_RECT_SPRITES)
    SearchFreeRects(sizes, {byArea, byHeight}, options, best);
  if (best.layout.pages.size() == 1 && sizes.size() <= FEW_SPRITES) {
    SearchFewSprites(sizes, options, pageLimit, best);
    // Every packer here fills pages top down: on the sizes turned on
    // their side, and the result turned back, it fills them left to right.
    LayoutOptions sideways = options;
    std::swap(sideways.maxWidth, sideways.maxHeight);
    Packing turned = Transposed(best);
    SearchFewSprites(Transposed(sizes), sideways, pageLimit, turned);
    if (turned.Beats(best))
      best = Transposed(turned);
  }
  return best;
}

} // namespace

Layout LayOutPacked(const std::vector<SpriteSize>& sizes, const LayoutOptions& options, int64_t pageLimit)
{
  LayoutOptions upright = options;
  upright.rotate = false;
  Packing best = PackBest(sizes, upright, pageLimit);
  // Turning is tried besides, never instead, so it can only pack tighter.
  if (options.rotate) {
    Packing turned = PackBest(sizes, options, pageLimit);
    if (turned.Beats(best))
      best = std::move(turned);
    best.layout.rotated.resize(sizes.size());
  }
  return std::move(best.layout);
}
