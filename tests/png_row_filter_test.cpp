// The writer's adaptive filters against libpng's: both files inflated, the
// filtered rows (each filter type byte included) must be the same bytes.

#include "image/png_writer.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/png_write_support.h"

namespace test {
namespace {

struct FilterCase {
  const char* name;
  PixmapRef pixmap;
};

TEST(PngRowFilter, AdaptiveFiltersChooseAsLibpngDoes)
{
  auto noise = Pixmap::Create(300, 211, FORMAT_RGB888, 4);
  uint32_t state = 1;
  for (int32_t y = 0; y < noise->height; ++y)
    for (int32_t x = 0; x < noise->width; ++x)
      noise->WritePixel(x, y, NextRandom(state));
  const FilterCase cases[] = {
      {"gradient, RGBA", GradientPixmap(47, 33, FORMAT_RGBA8888)},
      {"gradient, RGB", GradientPixmap(47, 33, FORMAT_RGB888)},
      {"gradient, grey", GradientPixmap(47, 33, FORMAT_I8)},
      {"noise, RGB", noise},
      {"sheet, RGBA", SheetPixmap(1201, 61, FORMAT_RGBA8888)},
      {"sheet, grey", SheetPixmap(333, 45, FORMAT_I8)},
      {"one pixel", GradientPixmap(1, 1, FORMAT_RGBA8888)},
      {"one row", SheetPixmap(517, 1, FORMAT_RGBA8888)},
      {"one column", GradientPixmap(1, 77, FORMAT_RGB888)},
      {"two columns", GradientPixmap(2, 9, FORMAT_I8)},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t threads : {1, 3}) {
      StringSink ours;
      ASSERT_TRUE(WritePng(*c.pixmap, ours, {PngCompression::DEFAULT, threads}));
      const std::string filtered = FilteredRows(ours.bytes), expected = FilteredRows(EncodeWithLibpng(*c.pixmap));
      ASSERT_EQ(filtered.size(), expected.size());
      const auto differ = std::mismatch(filtered.begin(), filtered.end(), expected.begin()).first - filtered.begin();
      EXPECT_EQ(differ, static_cast<ptrdiff_t>(filtered.size())) << "threads " << threads << ": first difference in row "
                                                                 << differ / (filtered.size() / c.pixmap->height);
    }
  }
}

} // namespace
} // namespace test
