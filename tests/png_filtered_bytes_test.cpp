// Rows filtered a piece at a time against rows filtered whole: whatever the
// format, filter, piece size and reading ranges, the same bytes, with the
// adaptive choice made on the whole row.

#include "image/write/png_filtered_bytes.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/png_write_support.h"

namespace test {
namespace {

// [begin, end) of bytes read as one string.
std::string ReadBytes(FilteredBytes& bytes, int64_t begin, int64_t end)
{
  std::string out;
  bytes.Read(begin, end, [&](const uint8_t* data, int64_t size) {
    out.append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  });
  return out;
}

// Noise in the first rows, so that each adaptive candidate wins some row,
// then a sheet.
PixmapRef MixedPixmap(int32_t width, int32_t height, PixelFormat format)
{
  auto rgba = SheetPixmap(width, height, FORMAT_RGBA8888)->Convert(FORMAT_RGBA8888);
  uint32_t state = 3;
  for (int32_t y = 0; y < std::min(height, 3); ++y)
    for (int32_t x = 0; x < width; x += 1 + static_cast<int32_t>(NextRandom(state) % 4))
      rgba->WritePixel(x, y, NextRandom(state) | (y == 1 ? 0xFF000000 : 0));
  return rgba->Convert(format);
}

TEST(PngFilteredBytes, RowsFilteredInPiecesAreTheRowsFilteredWhole)
{
  struct Case {
    const char* name;
    PixmapRef pixmap;
  } cases[] = {
      {"sheet, RGBA", MixedPixmap(301, 17, FORMAT_RGBA8888)},
      {"sheet, BGRA: converted a piece at a time", MixedPixmap(301, 17, FORMAT_BGRA8888)},
      {"gradient, BGR", GradientPixmap(97, 13, FORMAT_BGR888)},
      {"gradient, grey", GradientPixmap(97, 13, FORMAT_I8)},
      {"sheet, alpha only", MixedPixmap(61, 9, FORMAT_A8)},
      {"one row: none and sub only", MixedPixmap(517, 1, FORMAT_RGBA8888)},
      {"one column: none and up only", GradientPixmap(1, 40, FORMAT_RGB888)},
      {"a window with a wider pitch", MixedPixmap(300, 20, FORMAT_RGBA8888)->Window(7, 3, 211, 14)},
  };
  const PngFilter filters[] = {PngFilter::ADAPTIVE, PngFilter::NONE,    PngFilter::SUB,
                               PngFilter::UP,       PngFilter::AVERAGE, PngFilter::PAETH};
  for (const Case& c : cases) {
    for (PngFilter filter : filters) {
      const RowFilterPlan whole = PlanRowFilters(*c.pixmap, filter, 1);
      ASSERT_TRUE(whole.wideRowTypes.empty());
      FilteredBytes reference(*c.pixmap, whole);
      const int64_t total = reference.RowBytes() * c.pixmap->height;
      const std::string expected = ReadBytes(reference, 0, total);
      // Every row counts as wide; the choice made on one thread and on several.
      for (int32_t threads : {1, 3}) {
        const RowFilterPlan wide = PlanRowFilters(*c.pixmap, filter, threads, 0);
        ASSERT_EQ(wide.wideRowTypes.size(), static_cast<size_t>(c.pixmap->height));
        for (int32_t piece : {1, 2, 7, 64, PIECE_PIXELS}) {
          SCOPED_TRACE(std::string(c.name) + ", filter " + std::to_string(static_cast<int>(filter)) + ", threads " +
                       std::to_string(threads) + ", pieces of " + std::to_string(piece));
          FilteredBytes pieces(*c.pixmap, wide, piece);
          ASSERT_TRUE(ReadBytes(pieces, 0, total) == expected);
          // Ranges starting and ending anywhere in a row, read out of order
          // as a range's window and then its bytes are.
          for (int64_t begin = 0; begin < total; begin += 1 + total / 23) {
            const int64_t end = std::min(total, begin + 1 + begin % 997);
            EXPECT_TRUE(ReadBytes(pieces, begin, end) == expected.substr(begin, end - begin)) << begin;
          }
        }
      }
    }
  }
}

} // namespace
} // namespace test
