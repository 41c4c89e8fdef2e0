/*
 * Tests cutting a pixmap down to the smallest rectangle holding pixels that differ from a
 * background colour, and the check that a pixmap is all one colour. Each test fills a pixmap with
 * the background, writes a few content pixels where it needs them, and looks at the trimmed
 * result. That result is a window into the source's memory, so its position can be worked out from
 * the two pixel pointers.
 */
#include "core/cut/trim.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t BG = 0xFFFF00FF;

struct Rect {
  int32_t x, y, w, h;
  bool operator==(const Rect&) const = default;
};

// Where a window lies in its source, from the shared memory.
Rect Where(const Pixmap& window, const Pixmap& source)
{
  // Holds only if the window shares the source's memory. With a pitch of 48 and 4 bytes a pixel,
  // offset 104 is row 2, column 2.
  const int64_t offset = window.pixels - source.pixels;
  const int32_t bpp = BytesPerPixel(source.format);
  return {static_cast<int32_t>(offset % source.pitch / bpp), static_cast<int32_t>(offset / source.pitch),
          window.width, window.height};
}

TEST(Trim, NarrowsToTheSmallestRectangleHoldingContent)
{
  struct Case {
    const char* name;
    int32_t width, height;
    std::vector<std::pair<int32_t, int32_t>> content;
    Rect expected;
  } cases[] = {
      {"single pixel at the origin", 9, 7, {{0, 0}}, {0, 0, 1, 1}},
      {"1x1 content", 1, 1, {{0, 0}}, {0, 0, 1, 1}},
      {"content row starting at column 0", 6, 6, {{0, 3}, {4, 4}}, {0, 3, 5, 2}},
      {"scattered", 10, 8, {{3, 2}, {7, 6}, {5, 4}}, {3, 2, 5, 5}},
      {"bottom-right corner", 5, 4, {{4, 3}}, {4, 3, 1, 1}},
  };
  for (const auto& c : cases) {
    auto pixmap = Pixmap::Create(c.width, c.height, FORMAT_RGB888, 4);
    pixmap->ClearPixels(BG);
    for (auto [x, y] : c.content)
      pixmap->WritePixel(x, y, 0xFF000000);
    auto trimmed = Trim(BG, pixmap);
    EXPECT_EQ(Where(*trimmed, *pixmap), c.expected) << c.name;
    EXPECT_FALSE(IsUniform(BG, *trimmed)) << c.name;
  }
}

TEST(Trim, GivesTheSamePixmapBackWhenNothingDiffers)
{
  // The empty 0 x 0 pixmap counts as uniform too.
  for (auto [w, h] : {std::pair{1, 1}, {4, 3}, {0, 0}}) {
    auto pixmap = Pixmap::Create(w, h, FORMAT_I8, 4);
    pixmap->ClearPixels(0xFF808080);
    EXPECT_EQ(Trim(0xFF808080, pixmap), pixmap);
    EXPECT_TRUE(IsUniform(0xFF808080, *pixmap));
  }
}

TEST(Trim, AlphaCountsSoTransparentBackgroundIsContent)
{
  auto pixmap = Pixmap::Create(4, 4, FORMAT_RGBA8888, 4);
  pixmap->ClearPixels(BG & 0x00FFFFFF); // magenta, alpha 0
  auto trimmed = Trim(BG, pixmap);
  EXPECT_EQ(trimmed->width, 4);
  EXPECT_EQ(trimmed->height, 4);
}

TEST(Trim, RemovesTheColumnAfterTheLastSprite)
{
  auto strip = Pixmap::Create(12, 9, FORMAT_RGBA8888, 4);
  strip->ClearPixels(BG);
  for (int32_t x : {0, 10})
    strip->WritePixel(x, 0, 0xFF000000);
  // The last content is in column 10, so the width is 11 and only column 11 goes, along with the
  // eight empty rows.
  auto trimmed = Trim(BG, strip);
  EXPECT_EQ(Where(*trimmed, *strip), (Rect{0, 0, 11, 1}));
}

} // namespace
