// The writer's adaptive filters against libpng's: both files inflated, the
// filtered rows (each filter type byte included) must be the same bytes.

#include "image/write/png_writer.h"

#include "image/write/deflate_libdeflate.h"
#include "image/write/png_filtered_bytes.h"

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

// Rows of more than a megabyte are filtered a piece at a time, each row's
// filter type chosen beforehand on the whole row: on one thread the file is
// still libpng's byte for byte, and every engine, in ranges whose seams
// fall inside rows, still gives libpng's filtered rows.
TEST(PngRowFilter, WideRowsAreFilteredAsLibpngDoesByEveryEngine)
{
  const int32_t width = static_cast<int32_t>(WIDE_ROW_BYTES / 4 + 1000);
  auto wide = SheetPixmap(width, 4, FORMAT_RGBA8888)->Convert(FORMAT_RGBA8888);
  // Noise in the second row, where the filters that read the row above win.
  uint32_t state = 5;
  for (int32_t x = 0; x < width; x += 3)
    wide->WritePixel(x, 1, NextRandom(state));
  const std::string libpng = EncodeWithLibpng(*wide);
  const std::string expected = FilteredRows(libpng);
  StringSink oneThread;
  ASSERT_TRUE(WritePng(*wide, oneThread, {PngCompression::DEFAULT, 1}));
  EXPECT_TRUE(oneThread.bytes == libpng);
  for (PngCompression compression : {PngCompression::DEFAULT, PngCompression::FAST}) {
    SCOPED_TRACE(static_cast<int>(compression));
    StringSink ours;
    ASSERT_TRUE(WritePng(*wide, ours, {compression, 3}));
    EXPECT_TRUE(FilteredRows(ours.bytes) == expected);
  }
  // BEST's last pass filters every row into one buffer.
  const ZlibPieces whole = DeflateWholeLibdeflate(*wide, PngFilter::ADAPTIVE, 1, 3);
  ASSERT_EQ(whole.size(), 1u);
  const std::string file = libpng.substr(0, 33) + std::string(4, '\0') + "IDAT" +
                           std::string(whole[0].begin(), whole[0].end()) + std::string(4, '\0');
  std::string withLength = file;
  const auto length = static_cast<uint32_t>(whole[0].size());
  for (int i = 0; i < 4; ++i)
    withLength[33 + i] = static_cast<char>(length >> (24 - 8 * i));
  EXPECT_TRUE(FilteredRows(withLength) == expected);
}

} // namespace
} // namespace test
