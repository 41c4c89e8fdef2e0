// Headers that claim far more than their file holds must not cost work in
// proportion to the claim. Found by fuzzing; the inputs that showed each
// problem are kept in fuzz/regressions as well.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "app/cut.h"
#include "app/trim.h"
#include "image/image_size.h"
#include "image/pixmap_loader.h"
#include "tests/decoder_fixtures.h"
#include "tests/fixture_bytes.h"

namespace {

using test::Le32;

// A 24-bit BMP header (14 + 40 bytes) and nothing after it: enough for an
// image 0 pixels wide, whose rows take 0 bytes.
std::string ZeroWideBmp(int32_t height)
{
  return "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(0) + Le32(static_cast<uint32_t>(height)) +
         std::string("\x01\x00\x18\x00", 4) + std::string(24, '\0');
}

TEST(HostileHeaders, AZeroWideBmpWithRowsPastThePixelLimitIsNoImage)
{
  constexpr auto LIMIT = static_cast<int32_t>(MAX_IMAGE_PIXELS);
  struct Case {
    const char* name;
    int32_t height;
    bool decodes;
  };
  const Case cases[] = {
    {"3 rows", 3, true},
    {"as many rows as the limit has pixels", LIMIT, true},
    {"one row more", LIMIT + 1, false},
    {"1.7 billion rows, as the fuzzer found", 0x6900003F, false},
    {"the most top-down rows", -INT32_MAX, false},
  };
  PixmapLoaderBMP loader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixmapRef pixmap = test::LoadBytes(loader, ZeroWideBmp(c.height));
    ASSERT_EQ(pixmap != nullptr, c.decodes);
    if (pixmap) {
      EXPECT_EQ(pixmap->width, 0);
      EXPECT_EQ(pixmap->height, c.height);
    }
  }
}

// Nothing may step through the rows of an image without columns: the
// decoder, the cut loop and the trims all finish at once, however tall it is.
TEST(HostileHeaders, AZeroWideImageCostsNothingHoweverTall)
{
  constexpr auto ROWS = static_cast<int32_t>(MAX_IMAGE_PIXELS);
  PixmapLoaderBMP loader;
  const PixmapRef pixmap = test::LoadBytes(loader, ZeroWideBmp(ROWS));
  ASSERT_NE(pixmap, nullptr);
  EXPECT_TRUE(IsUniform(0xFFFF00FF, *pixmap));
  EXPECT_EQ(Trim(0xFFFF00FF, pixmap), pixmap);
  EXPECT_TRUE(CutSprites(0xFFFF00FF, pixmap).empty());
}

} // namespace
