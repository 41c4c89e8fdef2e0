#include "core/atlas/atlas.h"

#include <unordered_map>

#include "core/frames/frame_plan.h"
#include "core/layout/layout.h"

Atlas DescribeAtlas(const AtlasSource& source, const Layout& layout, int32_t firstPage, int32_t pageCount,
                    const std::vector<Sprite>& sprites, const FramePlan& plan)
{
  std::vector<size_t> frames;
  for (size_t i = 0; i < plan.frames.size(); ++i) {
    const int32_t page = layout.page[plan.frames[i].sprite];
    if (page >= firstPage && page < firstPage + pageCount)
      frames.push_back(i);
  }
  return DescribeAtlas(source, layout, firstPage, pageCount, sprites, plan, frames);
}

std::vector<std::vector<size_t>> FramesByPage(const Layout& layout, const FramePlan& plan)
{
  std::vector<std::vector<size_t>> byPage(layout.pages.size());
  for (size_t i = 0; i < plan.frames.size(); ++i)
    byPage[static_cast<size_t>(layout.page[plan.frames[i].sprite])].push_back(i);
  return byPage;
}

Atlas DescribeAtlas(const AtlasSource& source, const Layout& layout, int32_t firstPage, int32_t pageCount,
                    const std::vector<Sprite>& sprites, const FramePlan& plan, const std::vector<size_t>& frames)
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
    const std::string name = source.atlasPages ? AtlasPageName(source.base, p) : PageName(source.base, p);
    atlas.pages.push_back({name + ".png", size.width, size.height});
  }

  // Where each frame number landed in this atlas, if it did.
  std::unordered_map<size_t, size_t> placeOf;
  for (const size_t i : frames) {
    const PlannedFrame& planned = plan.frames[i];
    const Sprite& sprite = sprites[planned.sprite];
    if (!plan.animations.empty())
      placeOf.emplace(i, atlas.frames.size());
    atlas.frames.push_back({planned.name, layout.frames[planned.sprite], sprite.SheetRect(), sprite.cell,
                            layout.page[planned.sprite] - firstPage, sprite.durationMs, {}, 0,
                            !layout.rotated.empty() && layout.rotated[planned.sprite] != 0, source.pivot});
  }
  for (const PlannedAnimation& planned : plan.animations) {
    AtlasAnimation animation{planned.name, {}, planned.direction};
    for (size_t step = 0; step < planned.frames.size(); ++step) {
      const auto found = placeOf.find(planned.frames[step]);
      if (found == placeOf.end())
        continue;
      const size_t place = found->second;
      // Frame tags may overlap; a frame is named after the first it is in.
      if (atlas.frames[place].animation.empty()) {
        atlas.frames[place].animation = planned.name;
        atlas.frames[place].step = static_cast<int32_t>(step);
      }
      animation.frames.push_back(place);
    }
    if (!animation.frames.empty())
      atlas.animations.push_back(std::move(animation));
  }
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
