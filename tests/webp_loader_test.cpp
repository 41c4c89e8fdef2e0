#include <webp/demux.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/read/image_reader.h"
#include "image/image_size.h"
#include "image/library_versions.h"
#include "image/read/pixmap_loader.h"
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

// What libwebp's own animation decoder shows of an animation, in RGBA:
// each frame's canvas, and how long it shows.
struct LibwebpFrames {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> canvases;
  std::vector<int32_t> durationsMs;
};

LibwebpFrames DecodeWithLibwebp(const std::string& file)
{
  LibwebpFrames frames;
  WebPAnimDecoderOptions options;
  EXPECT_TRUE(WebPAnimDecoderOptionsInit(&options));
  options.color_mode = MODE_RGBA;
  const WebPData data{reinterpret_cast<const uint8_t*>(file.data()), file.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  EXPECT_TRUE(decoder);
  if (!decoder)
    return frames;
  WebPAnimInfo info;
  EXPECT_TRUE(WebPAnimDecoderGetInfo(decoder, &info));
  frames.width = static_cast<int>(info.canvas_width);
  frames.height = static_cast<int>(info.canvas_height);
  const size_t bytes = static_cast<size_t>(frames.width) * static_cast<size_t>(frames.height) * 4;
  int before = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    EXPECT_TRUE(WebPAnimDecoderGetNext(decoder, &canvas, &timestamp));
    frames.canvases.emplace_back(canvas, canvas + bytes);
    frames.durationsMs.push_back(timestamp - before);
    before = timestamp;
  }
  WebPAnimDecoderDelete(decoder);
  return frames;
}

// width x height pixels of many alphas, none and full among them, and of
// colours that change from pixel to pixel; seed makes each image its own.
Image Translucent(int width, int height, uint32_t seed)
{
  static const uint32_t alphas[] = {0, 255, 1, 128, 77, 255, 200, 3, 254, 0, 255, 40, 160};
  Image image = test::MakeImage(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto i = static_cast<uint32_t>(y * width + x) + seed * 5;
      image.argb[static_cast<size_t>(y * width + x)] =
        alphas[i % 13] << 24 | ((i * 37 + seed * 90) & 0xFF) << 16 | ((i * 11 + 60) & 0xFF) << 8 | ((i * 101) & 0xFF);
    }
  return image;
}

// Frames placed so that each overlaps the one before it on one side, on both
// or all around; and among them frames covering the whole canvas, opaque or
// not, and lossy ones, whose alpha comes in a chunk of its own.
struct FrameSet {
  const char* name;
  std::vector<test::WebPFrame> frames; // blending and disposal set per case
};

std::vector<FrameSet> FrameSets()
{
  using test::WebPFrame;
  const WebPKind lossy = WebPKind::Lossy;
  return {
    {"translucent rectangles",
     {WebPFrame{Translucent(8, 6, 1), 0, 0}, WebPFrame{Translucent(10, 8, 2), 4, 2},
      WebPFrame{Translucent(16, 6, 3), 2, 4}, WebPFrame{Translucent(4, 14, 4), 6, 0}}},
    {"whole-canvas and lossy frames",
     {WebPFrame{Translucent(8, 6, 5), 2, 2}, WebPFrame{test::MakeImage(20, 14, 0xFF4080C0), 0, 0},
      WebPFrame{Translucent(16, 6, 6), 2, 4, true, false, lossy}, WebPFrame{Translucent(20, 14, 7), 0, 0}}},
  };
}

// Where our sheet of frames and libwebp's canvases first differ, or "".
std::string FirstDifference(const Pixmap& sheet, const LibwebpFrames& reference)
{
  const int width = reference.width;
  for (size_t i = 0; i < reference.canvases.size(); ++i)
    for (int y = 0; y < reference.height; ++y) {
      const uint8_t* ours = sheet.PixelPtr(static_cast<int32_t>(i) * width, y);
      const uint8_t* theirs = reference.canvases[i].data() + static_cast<size_t>(y * width) * 4;
      for (int x = 0; x < width; ++x)
        if (std::memcmp(ours + x * 4, theirs + x * 4, 4) != 0)
          return "frame " + std::to_string(i) + ", pixel " + std::to_string(x) + ", " + std::to_string(y);
    }
  return "";
}

// Each frame is blended or replaces, and is kept or cleared, in every
// combination of the four over four frames: our frames equal libwebp's
// animation decoder's byte for byte, its rounding of blended colours and
// its frames that start from a cleared canvas included.
TEST(WebPLoader, FramesCompositeAsLibwebpsAnimationDecoder)
{
  PixmapLoaderWebP loader;
  int blendedPixels = 0;
  for (const FrameSet& set : FrameSets())
    for (int modes = 0; modes < 256; ++modes) {
      std::vector<test::WebPFrame> frames = set.frames;
      std::string name = set.name + std::string(", ");
      for (size_t i = 0; i < frames.size(); ++i) {
        const int mode = modes >> (2 * i) & 3;
        frames[i].blends = (mode & 1) == 0;
        frames[i].clearedAfter = (mode & 2) != 0;
        frames[i].durationMs = 10 * static_cast<int>(i) + mode;
        name += frames[i].blends ? (frames[i].clearedAfter ? "B" : "b") : (frames[i].clearedAfter ? "R" : "r");
      }
      SCOPED_TRACE(name);
      const std::string file = test::MuxAnimatedWebP(20, 14, frames);
      const LibwebpFrames reference = DecodeWithLibwebp(file);
      ASSERT_EQ(reference.canvases.size(), frames.size());
      const test::AllFrames all = test::LoadAllFrames(loader, file);
      ASSERT_TRUE(all.sheet);
      ASSERT_EQ(all.sheet->format, FORMAT_RGBA8888);
      ASSERT_EQ(all.sheet->width, 20 * 4);
      ASSERT_EQ(all.sheet->height, 14);
      EXPECT_EQ(all.frames.frameWidth, 20);
      EXPECT_EQ(all.frames.durationsMs, reference.durationsMs);
      ASSERT_EQ(FirstDifference(*all.sheet, reference), "");
      for (const std::vector<uint8_t>& canvas : reference.canvases)
        for (size_t i = 3; i < canvas.size(); i += 4)
          blendedPixels += canvas[i] != 0 && canvas[i] != 255;
    }
  // The cases blend pixels that are neither transparent nor opaque.
  EXPECT_GT(blendedPixels, 1000);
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
