/*
 * Builds small GIF files in memory from lists of palette indices, loads them and compares the
 * resulting pixels. Where an image is small, the expected pixels are written out by hand; where it
 * is large, they come from loading the same frame on a screen big enough to hold it and cropping
 * the result. Animations come back as one sheet with the frames side by side, which is compared as
 * a single pixel array. The remaining tests cover pixel limits, input that must be refused, files
 * cut short, and loading from disk without naming a loader.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/read/image_reader.h"
#include "image/image_size.h"
#include "image/read/pixmap_loader.h"
#include "tests/decoder_fixtures.h"
#include "tests/library_encoders.h"

namespace {

using test::GifFrame;

// The first four serve as palette entries 0 to 3 and are opaque, so a pixel nobody drew, which is
// 0, can't be mistaken for one of them.
constexpr uint32_t A = 0xFF102030, B = 0xFF405060, C = 0xFF708090, D = 0xFFA0B0C0, _ = 0;

PixmapRef LoadGif(const std::string& bytes)
{
  // A fresh loader for each call, so nothing can carry over from one file to the next.
  PixmapLoaderGIF loader;
  return test::LoadBytes(loader, bytes);
}

TEST(GifLoader, FirstImageOnTheScreen)
{
  const std::vector<uint32_t> colours = {A, B, C, D};
  struct Case {
    const char* name;
    int width, height;
    std::vector<GifFrame> frames;
    std::vector<uint32_t> pixels; // top row first
  };
  // Indices are given top row first even for interlaced frames, which is why the interlaced case
  // expects A, B, C, D, A in plain order. In the cut case the image starts at column 1 of a 2 x 1
  // screen, so only its first index, 1, lands on it and gives B.
  const Case cases[] = {
    {"one image filling the screen", 2, 2, {{0, 0, 2, 2, {0, 1, 2, 3}}}, {A, B, C, D}},
    {"the transparent index", 2, 1, {{0, 0, 2, 1, {2, 1}, false, 2}}, {_, B}},
    {"an image smaller than the screen: the rest is transparent", 3, 2, {{1, 1, 2, 1, {3, 0}}},
     {_, _, _, _, D, A}},
    {"an image reaching past the screen is cut there", 2, 1, {{1, 0, 2, 2, {1, 2, 3, 0}}}, {_, B}},
    {"interlaced rows", 1, 5, {{0, 0, 1, 5, {0, 1, 2, 3, 0}, true}}, {A, B, C, D, A}},
    {"only the first image of an animation", 1, 1, {{0, 0, 1, 1, {1}}, {0, 0, 1, 1, {2}}}, {B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixmapRef pixmap = LoadGif(test::EncodeGif(c.width, c.height, colours, c.frames));
    // The lines below dereference the pixmap, so a null one has to end the test here.
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(pixmap->format, FORMAT_RGBA8888);
    EXPECT_EQ(test::ImageOf(*pixmap).argb, c.pixels);
  }
}

// width x height indices below colours, in runs of lengths up to 40 and
// stretches of noise, so that the data holds long strings and, past 4096
// codes, clear codes.
std::vector<uint8_t> RunsAndNoise(int width, int height, int colours)
{
  std::vector<uint8_t> indices;
  uint32_t state = 12345;
  // Unsigned arithmetic wraps, and the fixed start value gives the same data on every run. The
  // shift drops the low bits, which repeat after short periods in a generator of this kind.
  const auto next = [&] { return (state = state * 1103515245 + 12345) >> 16; };
  while (indices.size() < static_cast<size_t>(width) * height) {
    const uint32_t pick = next();
    // Three picks in four give a single index. The rest give a run of 1 to 40: a pick of 12 gives
    // 1 + 3 = 4, a pick of 156 gives 1 + 39 = 40.
    const size_t run = pick % 4 ? 1 : 1 + pick / 4 % 40;
    indices.insert(indices.end(), run, static_cast<uint8_t>(next() % colours));
  }
  // The last run may overshoot: with 10 indices wanted and 8 held, a run of 5 makes 13, cut back
  // to 10 here.
  indices.resize(static_cast<size_t>(width) * height);
  return indices;
}

// An image reaching past the screen is decoded by our own LZW decoder, an
// image on it by giflib: the same data gives the same pixels either way.
TEST(GifLoader, ImagesPastTheScreenDecodeAsOnIt)
{
  std::vector<uint32_t> palette;
  // The odd multiplier keeps all 256 colours distinct in their low 24 bits, so a wrong index
  // always shows as a wrong pixel. For 255 the product 0x010203F9 reaches into the alpha byte,
  // which is already full, and the colour is 0xFF0203F9.
  for (uint32_t i = 0; i < 256; ++i)
    palette.push_back(0xFF000000 | i * 0x010307);
  struct Case {
    const char* name;
    int screenWidth, screenHeight;
    GifFrame frame;
  };
  const auto image = [](int left, int top, int width, int height, int colours, bool interlaced = false,
                        int transparent = -1) {
    return GifFrame{left, top, width, height, RunsAndNoise(width, height, colours), interlaced, transparent};
  };
  const Case cases[] = {
    {"past the right and the bottom", 20, 10, image(3, 2, 40, 30, 4)},
    {"interlaced", 20, 10, image(3, 2, 40, 30, 4, true)},
    {"a transparent index", 20, 10, image(0, 0, 40, 30, 4, false, 1)},
    {"256 colours and clear codes, one row on the screen", 299, 1, image(0, 0, 300, 200, 256)},
    {"256 colours and clear codes, one column on the screen", 1, 200, image(0, 0, 300, 200, 256, true)},
    {"a column one pixel wide", 1, 7, image(0, 0, 1, 500, 2)},
    {"past the right only", 10, 30, image(5, 0, 9, 30, 16)},
    {"wholly off the screen", 20, 10, image(25, 0, 10, 10, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GifFrame& f = c.frame;
    // The screen grows just enough to hold the frame: 40 x 30 at (3, 2) on a 20 x 10 screen gives
    // 43 x 32.
    const PixmapRef onScreen = LoadGif(
      test::EncodeGif(std::max(c.screenWidth, f.left + f.width), std::max(c.screenHeight, f.top + f.height), palette,
                      {f}));
    const PixmapRef past = LoadGif(test::EncodeGif(c.screenWidth, c.screenHeight, palette, {f}));
    ASSERT_TRUE(onScreen && past);
    EXPECT_EQ(test::ImageOf(*past), test::Crop(test::ImageOf(*onScreen), 0, 0, c.screenWidth, c.screenHeight));
  }

  // Every frame of an animation the same way; the second one blends over
  // the first through its transparent index.
  std::vector<GifFrame> frames = {image(2, 1, 30, 20, 8), image(0, 3, 25, 25, 8, true, 2)};
  // The first frame has to stay in place, or the second would have nothing to blend over.
  frames[0].disposal = DISPOSE_DO_NOT;
  PixmapLoaderGIF loader;
  // 32 x 28 is the smallest screen holding both frames: the first reaches column 2 + 30, the
  // second row 3 + 25.
  const test::AllFrames onScreen = test::LoadAllFrames(loader, test::EncodeGif(32, 28, palette, frames));
  const test::AllFrames past = test::LoadAllFrames(loader, test::EncodeGif(12, 9, palette, frames));
  ASSERT_TRUE(onScreen.sheet && past.sheet);
  // Frame i starts at column 12 * i in one sheet and 32 * i in the other, as each frame takes a
  // full screen width.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(test::Crop(test::ImageOf(*past.sheet), 12 * i, 0, 12, 9),
              test::Crop(test::ImageOf(*onScreen.sheet), 32 * i, 0, 12, 9));
}

// A 3 x 1 screen through four frames: kept, cleared to the background,
// restored to what was before, and one drawn over what those left.
const std::vector<GifFrame> WALK = {
  {0, 0, 3, 1, {0, 1, 2}, false, -1, DISPOSE_DO_NOT, 10},
  {1, 0, 1, 1, {3}, false, -1, DISPOSE_BACKGROUND, 20},
  {0, 0, 2, 1, {3, 0}, false, 0, DISPOSE_PREVIOUS, 5},
  {2, 0, 1, 1, {1}},
};

TEST(GifLoader, EveryFrameCompositedLeftToRight)
{
  PixmapLoaderGIF loader;
  const std::string walk = test::EncodeGif(3, 1, {A, B, C, D}, WALK);
  struct Case {
    const char* name;
    std::string file;
    int32_t frameWidth;
    // GIF delays count hundredths of a second, so the delay of 10 in the first frame becomes 100
    // here.
    std::vector<int32_t> durationsMs;
    std::vector<uint32_t> pixels;
  };
  // The second frame puts D in the middle, which is then cleared. The third draws D on the left,
  // its transparent index leaves the cleared middle showing, and undoing it brings A back. The
  // fourth adds B on the right, giving A, _, B. A file with one frame reports width 0 and no
  // durations, even though its frame has a delay.
  const Case cases[] = {
    {"disposal none, background, previous; a transparent index", walk, 3, {100, 200, 50, 0},
     {A, B, C, /**/ A, D, C, /**/ D, _, C, /**/ A, _, B}},
    // The trailer and the end of the last image's data cut off.
    {"a last frame cut off is left out", walk.substr(0, walk.size() - 3), 3, {100, 200, 50},
     {A, B, C, /**/ A, D, C, /**/ D, _, C}},
    {"one frame: the image as it always was", test::EncodeGif(2, 1, {A, B}, {{0, 0, 2, 1, {1, 0}, false, -1, 0, 7}}),
     0, {}, {B, A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::AllFrames all = test::LoadAllFrames(loader, c.file);
    ASSERT_TRUE(all.sheet);
    EXPECT_EQ(all.sheet->format, FORMAT_RGBA8888);
    EXPECT_EQ(test::ImageOf(*all.sheet).argb, c.pixels);
    EXPECT_EQ(all.frames.frameWidth, c.frameWidth);
    EXPECT_EQ(all.frames.durationsMs, c.durationsMs);
  }
  // Without asking, the first frame alone.
  EXPECT_EQ(test::ImageOf(*LoadGif(walk)).argb, (std::vector<uint32_t>{A, B, C}));
}

TEST(GifLoader, AnimationsPastThePixelLimit)
{
  // Every frame fits; the four side by side do not.
  const std::string walk = test::EncodeGif(3, 1, {A, B, C, D}, WALK);
  PixmapLoaderGIF loader;
  // Four 3 x 1 frames need 12 pixels, one more than allowed, while the first frame alone needs 3.
  const ImagePixelLimit limit(11);
  EXPECT_THROW(test::LoadAllFrames(loader, walk), ImageTooLarge);
  EXPECT_TRUE(LoadGif(walk));
}

TEST(GifLoader, WhatItDoesNotRead)
{
  const std::string good = test::EncodeGif(1, 1, {A, B}, {{0, 0, 1, 1, {1}}});
  // The signature and screen descriptor take 6 + 7 bytes, and the map of two colours takes 2 * 3.
  std::string noImage = good.substr(0, 13 + 6) + ";"; // screen, map, trailer
  std::string damaged = good;
  damaged[damaged.size() - 4] = '\xFF'; // inside the image data
  const std::string cases[] = {
    "", "GIF89", "GIF88a" + good.substr(6), "PNG", noImage, good.substr(0, good.size() - 5),
  };
  for (const std::string& file : cases) {
    // The contents are binary, so the size stands in for them in a failure message.
    SCOPED_TRACE(file.size());
    EXPECT_FALSE(LoadGif(file));
  }
}

TEST(GifLoader, ScreensPastThePixelLimit)
{
  // A 65535 x 65535 screen with a 1 x 1 image.
  std::string file = test::EncodeGif(1, 1, {A, B}, {{0, 0, 1, 1, {1}}});
  // Bytes 6 to 9 hold the screen width and height, 16 bits each. The product, 4294836225, doesn't
  // fit a signed 32-bit integer.
  file[6] = file[7] = file[8] = file[9] = '\xFF';
  PixmapLoaderGIF loader;
  EXPECT_THROW(loader.LoadPixmap(std::make_shared<test::MemoryStream>(file)), ImageTooLarge);
}

TEST(GifLoader, CutOffFilesGiveNothingOrTheWholeImage)
{
  std::vector<uint8_t> ramp;
  for (int i = 0; i < 64; ++i)
    ramp.push_back(static_cast<uint8_t>(i % 4));
  PixmapLoaderGIF loader;
  for (const std::string& file : {test::EncodeGif(8, 8, {A, B, C, D}, {{0, 0, 8, 8, ramp, true, 3}}),
                                  test::EncodeGif(4, 4, {A, B}, {{1, 1, 2, 2, {1, 0, 0, 1}}}),
                                  // Past the screen: decoded by our LZW decoder.
                                  test::EncodeGif(4, 4, {A, B, C, D}, {{1, 2, 6, 5, ramp, true, 3}})}) {
    SCOPED_TRACE(file.size());
    test::ExpectPrefixesGiveNothingOrTheWhole(loader, file);
  }
}

TEST(GifLoader, ReadImageFileFindsGifFilesThroughTheChain)
{
  test::TempDir dir;
  test::WriteFileBytes(dir / "a.gif", test::EncodeGif(2, 1, {A, B}, {{0, 0, 2, 1, {1, 0}}}));
  // No loader is named here, so the file has to be recognised as a GIF on the way.
  const PixmapRef pixmap = ReadImageFile((dir / "a.gif").string());
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(test::ImageOf(*pixmap).argb, (std::vector<uint32_t>{B, A}));
}

} // namespace
