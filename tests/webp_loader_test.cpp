#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image_reader.h"
#include "image/image_size.h"
#include "image/library_versions.h"
#include "image/pixmap_loader.h"
#include "tests/decoder_fixtures.h"
#include "tests/library_encoders.h"

namespace {

using namespace std::string_literals;
using test::Image;
using test::WebPKind;

PixmapRef LoadWebP(const std::string& bytes)
{
  PixmapLoaderWebP loader;
  return test::LoadBytes(loader, bytes);
}

// 8 x 4: four flat quadrants, one half transparent when alpha is wanted.
Image Quadrants(bool alpha)
{
  Image image = test::MakeImage(8, 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t colour = (x < 4 ? 0xFF2060A0 : 0xFFE0C020) ^ (y < 2 ? 0 : 0x00FFFFFF);
      image.argb[static_cast<size_t>(y) * 8 + x] = alpha && y >= 2 ? colour & 0x00FFFFFF : colour;
    }
  return image;
}

TEST(WebPLoader, LosslessAndLossy)
{
  struct Case {
    const char* name;
    Image image;
    WebPKind kind;
    int32_t format;
    int tolerance; // per channel
  };
  const Case cases[] = {
    {"lossless", Quadrants(false), WebPKind::Lossless, FORMAT_RGB888, 0},
    {"lossless with alpha", Quadrants(true), WebPKind::Lossless, FORMAT_RGBA8888, 0},
    // Lossy coding moves colours across edges: a flat macroblock keeps them.
    {"lossy", test::MakeImage(16, 16, 0xFF2060A0), WebPKind::Lossy, FORMAT_RGB888, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixmapRef pixmap = LoadWebP(test::EncodeWebP(c.image, c.kind));
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(pixmap->format, c.format);
    const Image decoded = test::ImageOf(*pixmap);
    ASSERT_EQ(decoded.width, c.image.width);
    ASSERT_EQ(decoded.height, c.image.height);
    for (size_t i = 0; i < decoded.argb.size(); ++i)
      for (int shift = 0; shift < 32; shift += 8) {
        const int got = (decoded.argb[i] >> shift) & 0xFF, want = (c.image.argb[i] >> shift) & 0xFF;
        // Colours under alpha 0 are not kept by the encoder.
        if (shift < 24 && (c.image.argb[i] >> 24) == 0)
          continue;
        ASSERT_LE(std::abs(got - want), c.tolerance) << "pixel " << i << ", bits " << shift;
      }
  }
}

// expected with the colours under its alpha 0 taken from decoded: the
// encoder need not keep them.
Image UnderAlphaAsDecoded(Image expected, const Image& decoded)
{
  for (size_t i = 0; i < expected.argb.size() && i < decoded.argb.size(); ++i)
    if ((expected.argb[i] >> 24) == 0)
      expected.argb[i] = decoded.argb[i] & 0x00FFFFFF;
  return expected;
}

TEST(WebPLoader, FirstFrameOfAnAnimation)
{
  const Image first = Quadrants(true), second = Quadrants(false);
  const PixmapRef pixmap = LoadWebP(test::EncodeAnimatedWebP({first, second}));
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->format, FORMAT_RGBA8888);
  const Image decoded = test::ImageOf(*pixmap);
  EXPECT_TRUE(decoded == UnderAlphaAsDecoded(first, decoded));
}

TEST(WebPLoader, EveryFrameLeftToRightWithItsDuration)
{
  // Transparent pixels over opaque ones show through to nothing: each
  // frame replaces the one before.
  const std::vector<Image> frames = {Quadrants(false), Quadrants(true), test::MakeImage(8, 4, 0xFF30C070)};
  PixmapLoaderWebP loader;
  const test::AllFrames all = test::LoadAllFrames(loader, test::EncodeAnimatedWebP(frames, {40, 120, 70}));
  ASSERT_TRUE(all.sheet);
  EXPECT_EQ(all.sheet->format, FORMAT_RGBA8888);
  ASSERT_EQ(all.sheet->width, 24);
  EXPECT_EQ(all.frames.frameWidth, 8);
  EXPECT_EQ(all.frames.durationsMs, (std::vector<int32_t>{40, 120, 70}));
  const Image sheet = test::ImageOf(*all.sheet);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Image frame = test::Crop(sheet, 8 * i, 0, 8, 4);
    EXPECT_TRUE(frame == UnderAlphaAsDecoded(frames[static_cast<size_t>(i)], frame));
  }

  // A still file is the same whether frames are wanted or not.
  const test::AllFrames still = test::LoadAllFrames(loader, test::EncodeWebP(frames[0], WebPKind::Lossless));
  ASSERT_TRUE(still.sheet);
  EXPECT_EQ(still.sheet->width, 8);
  EXPECT_EQ(still.frames.frameWidth, 0);

  // Two frames of 32 pixels fit one at a time, not side by side.
  const ImagePixelLimit limit(63);
  EXPECT_THROW(test::LoadAllFrames(loader, test::EncodeAnimatedWebP({frames[0], frames[2]})), ImageTooLarge);
}

TEST(WebPLoader, WhatItDoesNotRead)
{
  const std::string good = test::EncodeWebP(Quadrants(false), WebPKind::Lossless);
  std::string damaged = good;
  for (size_t i = 30; i < damaged.size(); ++i)
    damaged[i] = '\xFF';
  const std::string cases[] = {"", "RIFF", "RIFF\0\0\0\0WEBX" + good.substr(12), good.substr(0, good.size() - 3),
                               damaged, "GIF89a"};
  for (const std::string& file : cases) {
    SCOPED_TRACE(file.size());
    EXPECT_FALSE(LoadWebP(file));
  }
}

TEST(WebPLoader, CanvasesPastThePixelLimit)
{
  // An animation's canvas of 20000 x 20000 (sides minus one in 24 bits).
  std::string file = test::EncodeAnimatedWebP({Quadrants(true), Quadrants(false)});
  const size_t vp8x = file.find("VP8X");
  ASSERT_NE(vp8x, std::string::npos);
  file.replace(vp8x + 12, 6, "\x1F\x4E\x00\x1F\x4E\x00"s);
  PixmapLoaderWebP loader;
  EXPECT_THROW(loader.LoadPixmap(std::make_shared<test::MemoryStream>(file)), ImageTooLarge);
}

TEST(WebPLoader, CutOffFilesGiveNothingOrTheWholeImage)
{
  PixmapLoaderWebP loader;
  for (const std::string& file : {test::EncodeWebP(Quadrants(true), WebPKind::Lossless),
                                  test::EncodeWebP(Quadrants(false), WebPKind::Lossy),
                                  test::EncodeAnimatedWebP({Quadrants(true), Quadrants(false)})}) {
    SCOPED_TRACE(file.size());
    test::ExpectPrefixesGiveNothingOrTheWhole(loader, file);
  }
}

TEST(WebPLoader, ReadImageFileFindsWebPFilesThroughTheChain)
{
  test::TempDir dir;
  test::WriteFileBytes(dir / "a.webp", test::EncodeWebP(Quadrants(true), WebPKind::Lossless));
  const PixmapRef pixmap = ReadImageFile((dir / "a.webp").string());
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->width, 8);
}

TEST(LibraryVersions, NameGiflibAndLibwebp)
{
  const std::string versions = DecoderLibraryVersions();
  EXPECT_EQ(versions.rfind("giflib 5.", 0), 0u) << versions;
  EXPECT_NE(versions.find(", libwebp 1."), std::string::npos) << versions;
}

} // namespace
