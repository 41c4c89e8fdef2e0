// The preview's deflated copy of a sheet gives back every pixel, in every
// format, whether the sheet fits in one band or takes several.

#include "image/deflated_pixels.h"

#include <gtest/gtest.h>

#include "tests/png_write_support.h"

namespace test {
namespace {

TEST(DeflatedPixels, InflateGivesBackEveryPixel)
{
  const struct {
    const char* name;
    PixmapRef pixmap;
  } cases[] = {
      {"one pixel", GradientPixmap(1, 1, FORMAT_RGBA8888)},
      {"grey", GradientPixmap(301, 17, FORMAT_I8)},
      // Bands of 16 MB: 1,997 rows of 2,100 RGBA pixels, then the other 103.
      {"RGBA in bands", SheetPixmap(2100, 2100, FORMAT_RGBA8888)},
      {"one row wider than a band", SheetPixmap(5'000'000, 1, FORMAT_RGBA8888)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PixmapRef back = DeflatedPixels::Of(*c.pixmap).Inflate();
    ASSERT_EQ(back->width, c.pixmap->width);
    ASSERT_EQ(back->height, c.pixmap->height);
    ASSERT_EQ(back->format, c.pixmap->format);
    EXPECT_TRUE(PixelsOf(*back) == PixelsOf(*c.pixmap));
  }
}

} // namespace
} // namespace test
