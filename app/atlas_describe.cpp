/*
 * Gathers a run of consecutive layout pages into one atlas: the pages, then the planned frames
 * that landed on them, then the animations. Animations list frames by position, so the plan's
 * frame numbers are translated through a table filled while the frames are gathered.
 */
#include "app/atlas.h"

#include "app/frame_plan.h"
#include "app/layout.h"

Atlas DescribeAtlas(const AtlasSource& source, const Layout& layout, int32_t firstPage, int32_t pageCount,
                    const std::vector<Sprite>& sprites, const FramePlan& plan)
{
  Atlas atlas;
  atlas.name = source.base;
  atlas.sheet = source.sheet;
  atlas.sheetWidth = source.sheetWidth;
  atlas.sheetHeight = source.sheetHeight;
  atlas.fps = plan.fps;
  atlas.filter = source.filter;
  for (int32_t p = firstPage; p < firstPage + pageCount; ++p) {
    const PageSize size = layout.pages[static_cast<size_t>(p)];
    // Named by the layout's page number, not the position in this atlas, so atlases of different
    // pages name different images.
    atlas.pages.push_back({PageName(source.base, p) + ".png", size.width, size.height});
  }

  // Where each frame number landed in this atlas, if it did.
  constexpr size_t ABSENT = SIZE_MAX;
  std::vector<size_t> placeOf(plan.frames.size(), ABSENT);
  for (size_t i = 0; i < plan.frames.size(); ++i) {
    const PlannedFrame& planned = plan.frames[i];
    const Sprite& sprite = sprites[planned.sprite];
    const int32_t page = layout.page[planned.sprite];
    if (page < firstPage || page >= firstPage + pageCount)
      continue;
    placeOf[i] = atlas.frames.size();
    // The page index counts from firstPage: with firstPage 2, a sprite on layout page 3 gets 1. An
    // empty rotated list means no sprite is turned.
    atlas.frames.push_back({planned.name, layout.frames[planned.sprite], sprite.SheetRect(), sprite.cell,
                            page - firstPage, sprite.durationMs, {}, 0,
                            !layout.rotated.empty() && layout.rotated[planned.sprite] != 0});
  }
  for (const PlannedAnimation& planned : plan.animations) {
    AtlasAnimation animation{planned.name, {}};
    for (size_t step = 0; step < planned.frames.size(); ++step) {
      const size_t place = placeOf[planned.frames[step]];
      if (place == ABSENT)
        continue;
      atlas.frames[place].animation = planned.name;
      atlas.frames[place].step = static_cast<int32_t>(step);
      animation.frames.push_back(place);
    }
    // An animation whose frames all lie on other pages is left out.
    if (!animation.frames.empty())
      atlas.animations.push_back(std::move(animation));
  }
  return atlas;
}

std::string PageName(const std::string& base, int32_t page)
{
  return base + "_result" + (page == 0 ? "" : "_" + std::to_string(page));
}
