// The effort budget's choice of zlib settings: decided by counting level
// 9's search on the pixels, so noise steps down where an ordinary sheet of
// the same size keeps level 9, and the same pixels get the same settings
// whatever the threads.

#include "image/write/png_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/png_write_support.h"

namespace test {
namespace {

// Two opaque colours, each pixel drawn at random: the slowest content for
// zlib's level 9.
PixmapRef TwoColourNoise(int32_t width, int32_t height, uint32_t seed)
{
  auto noise = Pixmap::Create(width, height, FORMAT_RGBA8888, 4);
  uint32_t state = seed;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      noise->WritePixel(x, y, (NextRandom(state) >> 15 & 1) != 0 ? 0xFFFFFFFF : 0xFF000000);
  return noise;
}

// Pixel-art sprites on a magenta background: boxes of a flat colour with a
// dark outline and a lighter band, as sheets mostly are.
PixmapRef FlatSprites(int32_t width, int32_t height, uint32_t seed)
{
  auto sheet = Pixmap::Create(width, height, FORMAT_RGBA8888, 4);
  sheet->ClearPixels(0xFFFF00FF);
  uint32_t state = seed;
  for (int32_t top = 0; top + 8 <= height; top += 40)
    for (int32_t left = 0; left + 8 <= width;) {
      const int32_t w = std::min<int32_t>(width - left, 8 + static_cast<int32_t>(NextRandom(state) % 24));
      const int32_t h = std::min<int32_t>(height - top, 8 + static_cast<int32_t>(NextRandom(state) % 30));
      const uint32_t colour = 0xFF000000 | (NextRandom(state) & 0xFFFFFF);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const bool outline = x == 0 || y == 0 || x == w - 1 || y == h - 1;
          sheet->WritePixel(left + x, top + y, outline ? 0xFF202020 : y < h / 3 ? colour | 0x404040 : colour);
        }
      left += w + 2;
    }
  return sheet;
}

constexpr int64_t MILLION = 1'000'000;

TEST(PngEffortBudget, NoiseStepsDownWhereAnOrdinarySheetKeepsLevelNine)
{
  const PixmapRef noise = TwoColourNoise(1024, 300, 5);
  const PixmapRef sheet = FlatSprites(1024, 300, 5);
  struct Case {
    const char* name;
    const Pixmap& pixmap;
    int64_t sheetPixels;
    bool levelNine; // level 9 with its own chain
  };
  const Case cases[] = {
      // Up to 8.3 million pixels even noise fits and nothing is measured.
      {"noise, small sheet", *noise, 8 * MILLION, true},
      {"noise, 20 million pixels", *noise, 20 * MILLION, false},
      {"noise, 50 million pixels", *noise, 50 * MILLION, false},
      {"sheet, 20 million pixels", *sheet, 20 * MILLION, true},
      {"sheet, 50 million pixels", *sheet, 50 * MILLION, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ZlibSettings settings = DefaultZlibSettings(c.pixmap, 1, c.sheetPixels);
    EXPECT_EQ(settings.level == 9 && settings.maxChain == 0, c.levelNine);
    // The same pixels, the same settings, on any number of threads.
    for (int32_t threads : {1, 2, 3}) {
      const ZlibSettings again = DefaultZlibSettings(c.pixmap, threads, c.sheetPixels);
      EXPECT_EQ(again.level, settings.level);
      EXPECT_EQ(again.maxChain, settings.maxChain);
    }
  }
}

TEST(PngEffortBudget, LargerSheetsOfNoiseStepFurther)
{
  const PixmapRef noise = TwoColourNoise(1024, 300, 9);
  // A shorter chain or a lower level: strictly cheaper as the sheet grows.
  const auto strength = [&](int64_t sheetPixels) {
    const ZlibSettings settings = DefaultZlibSettings(*noise, 2, sheetPixels);
    return settings.level * 10000 + (settings.maxChain == 0 ? 4096 : settings.maxChain);
  };
  EXPECT_GT(strength(20 * MILLION), strength(120 * MILLION));
  EXPECT_GT(strength(120 * MILLION), strength(2000 * MILLION));
}

} // namespace
} // namespace test
