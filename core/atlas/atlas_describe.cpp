/*
 * Turns a run's frame plan, layout and sprites into the Atlas that the writers read. One
 * DescribeAtlas picks the frames lying on a range of pages and passes their numbers to the other,
 * which fills in the pages, the animations and the frame list. No frame is copied: a shared
 * DescribedFrames builds each one on request, so the layout, sprites and plan must outlive the
 * atlas. Inside an atlas a frame goes by its place, which differs from its number in the plan once
 * earlier frames are left out.
 */
#include "core/atlas/atlas.h"

#include <algorithm>
#include <memory>

#include "core/frames/frame_plan.h"
#include "core/layout/layout.h"

namespace {

// What a run's atlas reads its frames from, each when a writer asks for
// it: the run's plan, layout and sprites, which outlive the atlas, and the
// numbers of the frames it holds.
struct DescribedFrames {
  const Layout& layout;
  const std::vector<Sprite>& sprites;
  const FramePlan& plan;
  std::vector<size_t> numbers; // ascending
  int32_t firstPage = 0;
  std::optional<FramePivot> pivot;

  AtlasFrameView operator()(size_t place) const
  {
    const PlannedFrame& planned = plan.frames[numbers[place]];
    const Sprite& sprite = sprites[planned.sprite];
    // Filled by position, so the values must follow the order of AtlasFrameOf's fields. The page
    // is counted from firstPage: layout page 3 in an atlas that starts at page 2 becomes 1. An
    // empty layout.rotated means no frame is turned.
    AtlasFrameView frame{planned.name,
                         layout.frames[planned.sprite],
                         sprite.SheetRect(),
                         sprite.cell,
                         layout.page[planned.sprite] - firstPage,
                         sprite.durationMs,
                         {},
                         0,
                         !layout.rotated.empty() && layout.rotated[planned.sprite] != 0,
                         pivot};
    if (planned.animation >= 0) {
      frame.animation = plan.animations[static_cast<size_t>(planned.animation)].name;
      frame.step = planned.step;
    }
    return frame;
  }

  // Where frame number lies in this atlas, if it does.
  std::optional<size_t> PlaceOf(size_t number) const
  {
    // Every frame of the plan: each lies at its own number.
    if (numbers.size() == plan.frames.size())
      return number;
    // With numbers 2, 5, 9, frame 5 is found at place 1, while 6 stops at the 9 and has no place.
    const auto found = std::lower_bound(numbers.begin(), numbers.end(), number);
    if (found == numbers.end() || *found != number)
      return std::nullopt;
    return static_cast<size_t>(found - numbers.begin());
  }
};

} // namespace

Atlas DescribeAtlas(const AtlasSource& source, const Layout& layout, int32_t firstPage, int32_t pageCount,
                    const std::vector<Sprite>& sprites, const FramePlan& plan)
{
  std::vector<size_t> frames;
  for (size_t i = 0; i < plan.frames.size(); ++i) {
    const int32_t page = layout.page[plan.frames[i].sprite];
    // The range is half open: firstPage 2 with pageCount 2 takes pages 2 and 3. Walking the plan
    // in order keeps the numbers ascending, as PlaceOf needs.
    if (page >= firstPage && page < firstPage + pageCount)
      frames.push_back(i);
  }
  return DescribeAtlas(source, layout, firstPage, pageCount, sprites, plan, std::move(frames));
}

std::vector<std::vector<size_t>> FramesByPage(const Layout& layout, const FramePlan& plan)
{
  // One pass over the plan serves all pages, and each list comes out ascending, fit to pass to
  // DescribeAtlas.
  std::vector<std::vector<size_t>> byPage(layout.pages.size());
  for (size_t i = 0; i < plan.frames.size(); ++i)
    byPage[static_cast<size_t>(layout.page[plan.frames[i].sprite])].push_back(i);
  return byPage;
}

Atlas DescribeAtlas(const AtlasSource& source, const Layout& layout, int32_t firstPage, int32_t pageCount,
                    const std::vector<Sprite>& sprites, const FramePlan& plan, std::vector<size_t> frames)
{
  Atlas atlas;
  atlas.name = source.base;
  atlas.sheet = source.sheet;
  atlas.sheetWidth = source.sheetWidth;
  atlas.sheetHeight = source.sheetHeight;
  atlas.fps = plan.fps;
  atlas.filter = source.filter;
  atlas.premultiplied = source.premultiplied;
  for (int32_t p = firstPage; p < firstPage + pageCount; ++p) {
    const PageSize size = layout.pages[static_cast<size_t>(p)];
    atlas.pages.push_back({PageName(source.base, source.atlasPages, p) + ".png", size.width, size.height});
  }

  // Counted first, as frames is moved from in the next statement.
  const size_t count = frames.size();
  const auto described = std::make_shared<const DescribedFrames>(
      DescribedFrames{layout, sprites, plan, std::move(frames), firstPage, source.pivot});
  for (const PlannedAnimation& planned : plan.animations) {
    AtlasAnimation animation{planned.name, {}, planned.direction};
    for (const size_t number : planned.frames)
      if (const std::optional<size_t> place = described->PlaceOf(number))
        animation.frames.push_back(*place);
    // An animation with no frame on these pages is dropped, so the Aseprite writer can take
    // front() and back() unchecked.
    if (!animation.frames.empty())
      atlas.animations.push_back(std::move(animation));
  }
  // The lambda shares ownership of the description, so copies of the atlas stay usable after this
  // call.
  atlas.frames = AtlasFrames(count, [described](size_t place) { return (*described)(place); });
  return atlas;
}

std::string PageName(const std::string& base, int32_t page)
{
  return base + "_result" + (page == 0 ? "" : "_" + std::to_string(page));
}

std::string AtlasPageName(const std::string& name, int32_t page)
{
  return page == 0 ? name : name + "_" + std::to_string(page);
}
