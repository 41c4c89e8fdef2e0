#include "core/layout/layout_pages.h"

#include <algorithm>

#include "core/layout/free_rects.h"

using free_rects::Choice;
using free_rects::FreeRects;

namespace {

// For every page, the widest free rectangle at least so tall, for heights in
// steps of a quarter octave; at every node over pages the widest of theirs.
// A w x h box is offered only to pages whose widest rectangle of its height
// class is w wide: the others have no room for it. (A rectangle of the
// class may still be a little lower than h, which the page itself tells.)
// Without the classes, pages of long thin leftovers, a wide one and a tall
// one, pass for pages with room and are each looked through in vain.
class PageExtents {
public:
  explicit PageExtents(int64_t height)
  {
    for (double t = 1; t <= static_cast<double>(height) * 1.2; t *= 1.189207115) // 2^(1/4)
      if (_lows.empty() || static_cast<int64_t>(t) > _lows.back())
        _lows.push_back(static_cast<int64_t>(t));
    _widest.assign(2 * _leaves * _lows.size(), 0);
  }

  // The class of a height: rectangles of that height or more are in it or
  // above.
  size_t Class(int64_t h) const
  {
    return static_cast<size_t>(std::upper_bound(_lows.begin(), _lows.end(), h) - _lows.begin()) - 1;
  }
  size_t Classes() const { return _lows.size(); }

  // widest[c]: the widest free rectangle of the page in class c or above.
  void Set(size_t page, const std::vector<int64_t>& widest)
  {
    const size_t c = _lows.size();
    if (page >= _leaves)
      Grow();
    size_t node = _leaves + page;
    std::copy(widest.begin(), widest.end(), _widest.begin() + static_cast<ptrdiff_t>(node * c));
    for (node /= 2; node > 0; node /= 2)
      for (size_t k = 0; k < c; ++k)
        _widest[node * c + k] = std::max(_widest[2 * node * c + k], _widest[(2 * node + 1) * c + k]);
  }

  // The first page, in page order, for which tryPage(page) is true, among
  // those with room for a w x h box (or h x w with turn); SIZE_MAX when
  // none.
  template <typename TryPage>
  size_t First(int64_t w, int64_t h, bool turn, const TryPage& tryPage) const
  {
    return Descend(1, w, Class(h), turn ? h : INT64_MAX, Class(w), tryPage);
  }

private:
  // Twice the leaves: the old ones move into the first half, every node
  // above is made again.
  void Grow()
  {
    const size_t c = _lows.size();
    std::vector<int64_t> widest(4 * _leaves * c, 0);
    std::copy(_widest.begin() + static_cast<ptrdiff_t>(_leaves * c), _widest.end(),
              widest.begin() + static_cast<ptrdiff_t>(2 * _leaves * c));
    _leaves *= 2;
    _widest.swap(widest);
    for (size_t node = _leaves - 1; node > 0; --node)
      for (size_t k = 0; k < c; ++k)
        _widest[node * c + k] = std::max(_widest[2 * node * c + k], _widest[(2 * node + 1) * c + k]);
  }

  template <typename TryPage>
  size_t Descend(size_t node, int64_t w, size_t hClass, int64_t turnedW, size_t wClass, const TryPage& tryPage) const
  {
    const size_t c = _lows.size();
    if (_widest[node * c + hClass] < w && _widest[node * c + wClass] < turnedW)
      return SIZE_MAX;
    if (node >= _leaves)
      return tryPage(node - _leaves) ? node - _leaves : SIZE_MAX;
    const size_t left = Descend(2 * node, w, hClass, turnedW, wClass, tryPage);
    return left != SIZE_MAX ? left : Descend(2 * node + 1, w, hClass, turnedW, wClass, tryPage);
  }

  std::vector<int64_t> _lows; // each class's least height
  size_t _leaves = 1;
  std::vector<int64_t> _widest; // Classes() a node
};

} // namespace

Layout PackPages(const std::vector<SpriteSize>& sizes, const std::vector<size_t>& order, int64_t width,
                 int64_t height, int64_t gap, FreeRectRule rule, bool turn, int64_t pageLimit)
{
  Layout layout;
  layout.frames.resize(sizes.size());
  layout.page.resize(sizes.size());
  if (turn)
    layout.rotated.assign(sizes.size(), 0);
  PageExtents extents(height + gap);
  std::vector<int64_t> widest(extents.Classes());
  std::vector<FreeRects> pages;
  for (size_t i : order) {
    const int64_t w = sizes[i].w + gap, h = sizes[i].h + gap;
    Choice choice;
    const auto fits = [&](size_t page) {
      choice = pages[page].Find(w, h, rule, turn);
      return choice.score != INT64_MAX;
    };
    size_t page = extents.First(w, h, turn, fits);
    if (page == SIZE_MAX) {
      if (static_cast<int64_t>(pages.size()) >= pageLimit)
        throw ResultTooLarge::Pages(static_cast<int64_t>(pages.size()) + 1, pageLimit);
      page = pages.size();
      pages.emplace_back(width + gap, height + gap);
      layout.pages.push_back({});
      if (!fits(page))
        throw LayoutTooSmall("a sprite is larger than a page"); // LayOut checks every size first
    }
    FreeRects& free = pages[page];
    free.Place(choice.place);
    free.work = 0;
    std::fill(widest.begin(), widest.end(), 0);
    free.ForEach([&](int64_t fw, int64_t fh) {
      int64_t& inClass = widest[extents.Class(fh)];
      inClass = std::max(inClass, fw);
    });
    for (size_t k = widest.size() - 1; k > 0; --k)
      widest[k - 1] = std::max(widest[k - 1], widest[k]);
    extents.Set(page, widest);
    const int64_t placedW = choice.place.w - gap, placedH = choice.place.h - gap;
    layout.frames[i] = {PageSide(choice.place.x), PageSide(choice.place.y), static_cast<int32_t>(placedW),
                        static_cast<int32_t>(placedH)};
    layout.page[i] = static_cast<int32_t>(page);
    if (turn)
      layout.rotated[i] = choice.turned ? 1 : 0;
    PageSize& size = layout.pages[page];
    size = {std::max(size.width, PageSide(choice.place.x + placedW)),
            std::max(size.height, PageSide(choice.place.y + placedH))};
  }
  if (layout.pages.empty())
    layout.pages.push_back({});
  return layout;
}
