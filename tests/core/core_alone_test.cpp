// The core's whole line of stages on a sheet built in memory: the cut, the
// layout, the composed result and an atlas, with nothing read or written.

#include <gtest/gtest.h>

#include "core/atlas/atlas.h"
#include "core/background/background.h"
#include "core/compose/compose.h"
#include "core/cut/cut.h"
#include "core/frames/frame_plan.h"
#include "core/layout/layout.h"

namespace {

constexpr uint32_t MAGENTA = 0xFFFF00FF;

// rows: '.' background, any other letter an opaque colour of its own.
PixmapRef Sheet(const std::vector<std::string>& rows)
{
  PixmapRef sheet = Pixmap::Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()),
                                    FORMAT_RGBA8888);
  for (int32_t y = 0; y < sheet->height; ++y)
    for (int32_t x = 0; x < sheet->width; ++x) {
      const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      sheet->WritePixel(x, y, c == '.' ? MAGENTA : 0xFF000000u | static_cast<uint32_t>(c));
    }
  return sheet;
}

TEST(CoreAlone, CutsLaysOutComposesAndDescribesASheetInMemory)
{
  PixmapRef sheet = Sheet({
      "........",
      ".aa..b..",
      ".aa..b..",
      ".....b..",
      "..c.....",
  });
  const BackgroundChoice choice{BackgroundChoice::Rule::Border};
  const uint32_t colour = FindBackground(choice, *sheet);
  ASSERT_EQ(colour, MAGENTA);

  std::vector<Sprite> sprites = CutSprites(colour, sheet, ContentRuleFor(choice, colour, {}));
  ASSERT_EQ(sprites.size(), 3u);
  EXPECT_EQ(sprites[0].SheetRect(), (PixelRect{1, 1, 2, 2}));
  EXPECT_EQ(sprites[1].SheetRect(), (PixelRect{5, 1, 1, 3}));
  EXPECT_EQ(sprites[2].SheetRect(), (PixelRect{2, 4, 1, 1}));

  const Layout layout = LayOut(SizesOf(sprites), LayoutOptions{});
  ASSERT_EQ(layout.pages.size(), 1u);
  // Tallest first, one background column between neighbours.
  EXPECT_EQ(layout.pages[0].width, 1 + 1 + 2 + 1 + 1);
  EXPECT_EQ(layout.pages[0].height, 3);

  const FramePlan plan = PlanFrames("sheet", sprites, {});
  const Atlas atlas = DescribeAtlas({"sheet", "sheet.png", 8, 5}, layout, 0, 1, sprites, plan);
  PixmapRef result = ComposeResult(layout, 0, sprites, colour);
  ASSERT_EQ(result->width, layout.pages[0].width);
  for (const AtlasFrameView frame : atlas.frames)
    EXPECT_NE(result->ReadPixel(frame.frame.x, frame.frame.y), MAGENTA) << frame.name;
  EXPECT_EQ(result->ReadPixel(0, 0), 0xFF000000u | 'b');

  const std::string json = WholeText(AtlasJsonHash, atlas);
  for (const char* name : {"\"sheet_0000\"", "\"sheet_0001\"", "\"sheet_0002\""})
    EXPECT_NE(json.find(name), std::string::npos) << name;
}

} // namespace
