#include "app/atlas.h"

#include <cstdio>

#include "app/layout.h"

std::string FrameName(const std::string& base, size_t index)
{
  char digits[24];
  std::snprintf(digits, sizeof digits, "_%04zu", index);
  return base + digits;
}

Atlas DescribeAtlas(const AtlasSource& source, const Layout& layout, int32_t page, const std::vector<Timg>& sprites)
{
  const PageSize size = layout.pages[static_cast<size_t>(page)];
  Atlas atlas{{}, source.base, source.image, size.width, size.height, source.sheet, source.sheetWidth,
              source.sheetHeight, source.filter};
  for (size_t i = 0; i < sprites.size(); ++i)
    if (layout.page[i] == page)
      atlas.frames.push_back({FrameName(source.base, i), layout.frames[i], sprites[i].SheetRect(), sprites[i].cell});
  return atlas;
}

std::string PageName(const std::string& base, int32_t page)
{
  return base + "_result" + (page == 0 ? "" : "_" + std::to_string(page));
}
