#include <algorithm>
#include <numeric>

#include "app/layout.h"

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

  // Places a w x h box where its top edge ends lowest (then on the
  // narrowest segment); false when it fits nowhere.
  bool Place(int64_t w, int64_t h, int64_t& outX, int64_t& outY)
  {
    size_t best = SIZE_MAX;
    int64_t bestTop = INT64_MAX, bestWidth = INT64_MAX, bestY = 0;
    for (size_t i = 0; i < _segments.size() && _segments[i].x + w <= _width; ++i) {
      int64_t y = 0;
      for (size_t j = i; j < _segments.size() && _segments[j].x < _segments[i].x + w && y + h <= bestTop; ++j)
        y = std::max(y, _segments[j].y);
      const int64_t top = y + h;
      if (top > _height || top > bestTop || (top == bestTop && _segments[i].w >= bestWidth))
        continue;
      best = i, bestTop = top, bestWidth = _segments[i].w, bestY = y;
    }
    if (best == SIZE_MAX)
      return false;
    outX = _segments[best].x;
    outY = bestY;
    Raise(best, w, bestTop);
    return true;
  }

  // Whether no box of height h or more can ever be placed again.
  bool Full(int64_t h) const
  {
    for (const Segment& segment : _segments)
      if (segment.y + h <= _height)
        return false;
    return true;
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

struct Packing {
  Layout layout;
  double area = 0; // of all pages
};

// Packs boxes in the given order onto pages of width x height; each box
// carries gap pixels right and below, which may hang over the page's edge.
// Throws ResultTooLarge when the boxes need more than pageLimit pages.
Packing Pack(const std::vector<SpriteSize>& sizes, const std::vector<size_t>& order, int64_t width, int64_t height,
             int64_t gap, int64_t pageLimit)
{
  Packing packing;
  Layout& layout = packing.layout;
  layout.frames.resize(sizes.size());
  layout.page.resize(sizes.size());
  int64_t narrowest = INT64_MAX, lowest = INT64_MAX;
  for (const SpriteSize& s : sizes) {
    narrowest = std::min<int64_t>(narrowest, s.w + gap);
    lowest = std::min<int64_t>(lowest, s.h + gap);
  }
  std::vector<Skyline> skylines;
  // The pages that may still take a box, linked in page order: a full page
  // leaves the list, so a sheet of a box a page costs time in proportion to
  // its boxes, not boxes times pages.
  std::vector<size_t> nextOpen;
  constexpr size_t END = SIZE_MAX;
  size_t firstOpen = END, lastOpen = END;
  for (size_t i : order) {
    const int64_t w = sizes[i].w, h = sizes[i].h;
    int64_t x = 0, y = 0;
    size_t page = END;
    for (size_t p = firstOpen, before = END; p != END; p = nextOpen[p]) {
      if (skylines[p].Place(w + gap, h + gap, x, y)) {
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
      skylines.back().Place(w + gap, h + gap, x, y);
    }
    const int32_t right = PageSide(x + w), bottom = PageSide(y + h);
    layout.frames[i] = {static_cast<int32_t>(x), static_cast<int32_t>(y), sizes[i].w, sizes[i].h};
    layout.page[i] = static_cast<int32_t>(page);
    PageSize& size = layout.pages[page];
    size = {std::max(size.width, right), std::max(size.height, bottom)};
  }
  if (layout.pages.empty())
    layout.pages.push_back({});
  for (const PageSize& p : layout.pages)
    packing.area += static_cast<double>(p.width) * p.height;
  return packing;
}

} // namespace

Layout LayOutPacked(const std::vector<SpriteSize>& sizes, const LayoutOptions& options, int64_t pageLimit)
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
  std::optional<Packing> best;
  best.emplace();
  best->layout = LayOutRows(sizes, options);
  for (const PageSize& p : best->layout.pages)
    best->area += static_cast<double>(p.width) * p.height;
  // Each try costs a pass over the sprites: many sprites get fewer tries
  // (65,536 get one), which matters little, as large sets pack densely.
  size_t tries = std::clamp<size_t>(MANY_SPRITES / std::max<size_t>(sizes.size(), 1), 1, 2 * widths.size());
  for (const std::vector<size_t>* order : {&byHeight, &byArea})
    for (const int64_t width : widths) {
      if (tries-- == 0)
        break;
      // A try needing more pages than the limit is no candidate.
      Packing packing;
      try {
        packing = Pack(sizes, *order, width, height, options.gap, pageLimit);
      } catch (const ResultTooLarge&) {
        continue;
      }
      // Fewer pages first, then less area.
      if (!best || packing.layout.pages.size() < best->layout.pages.size() ||
          (packing.layout.pages.size() == best->layout.pages.size() && packing.area < best->area))
        best = std::move(packing);
    }
  return std::move(best->layout);
}
