// Headers that claim far more than their file holds must not cost work in
// proportion to the claim. Found by fuzzing; the inputs that showed each
// problem are kept in fuzz/regressions as well.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "core/cut/cut.h"
#include "core/cut/trim.h"
#include "image/image_size.h"
#include "image/pixel_memory.h"
#include "image/read/pixmap_loader.h"
#include "tests/decoder_fixtures.h"
#include "tests/fixture_bytes.h"
#include "tests/library_encoders.h"
#include "tests/test_support.h"

namespace {

using test::Le16;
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

// A RIFF chunk of tag and payload, padded to an even size.
std::string RiffChunk(const std::string& tag, const std::string& payload)
{
  return tag + Le32(static_cast<uint32_t>(payload.size())) + payload + std::string(payload.size() % 2, '\0');
}

std::string Le24(uint32_t v) { return Le16(v & 0xFFFF) + static_cast<char>(v >> 16); }

// An animated WebP of count 1 x 1 frames, red and green by turns: each
// frame's bitstream is a lossless 1 x 1 picture from libwebp's encoder.
std::string TinyFramesWebP(int32_t count)
{
  const auto bitstream = [](uint32_t argb) {
    return test::EncodeWebP(test::MakeImage(1, 1, argb), test::WebPKind::Lossless).substr(12);
  };
  const std::string bitstreams[] = {bitstream(0xFFFF0000), bitstream(0xFF00FF00)};
  std::string body = "WEBP" + RiffChunk("VP8X", std::string("\x02\0\0\0", 4) + Le24(0) + Le24(0)) +
                     RiffChunk("ANIM", Le32(0) + Le16(0));
  for (int32_t i = 0; i < count; ++i)
    body += RiffChunk("ANMF", Le24(0) + Le24(0) + Le24(0) + Le24(0) + Le24(10) + std::string(1, '\0') +
                                bitstreams[i % 2]);
  return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

// GIF image data (minimum code size 2) for pixels of index 0: the codes
// that make ever longer runs, then the longest run (4091 indices a code)
// again and again, 12 bits for over 4000 pixels.
std::string LongestRunLzw(uint64_t pixels)
{
  std::string bytes;
  uint32_t bits = 0;
  int held = 0, width = 3, next = 6;
  const auto put = [&](int code) {
    bits |= static_cast<uint32_t>(code) << held;
    for (held += width; held >= 8; held -= 8, bits >>= 8)
      bytes += static_cast<char>(bits & 0xFF);
  };
  put(4); // clear
  put(0);
  for (uint64_t done = 1; done < pixels;) {
    const int code = std::min(next, 4095);
    put(code);
    done += static_cast<uint64_t>(code - 4);
    if (next < 4096 && ++next == 1 << width && width < 12)
      ++width;
  }
  put(5); // end
  if (held > 0)
    bytes += static_cast<char>(bits & 0xFF);
  std::string blocks = "\x02";
  for (size_t at = 0; at < bytes.size(); at += 255) {
    const std::string block = bytes.substr(at, 255);
    blocks += static_cast<char>(block.size()) + block;
  }
  return blocks + '\0';
}

// A 1 x 1 screen (colour 0 red) under count images of index 0, each width
// x height, every other one interlaced.
std::string BigImagesGif(int32_t count, uint16_t width, uint16_t height)
{
  const std::string data = LongestRunLzw(uint64_t{width} * height);
  const std::string image = "," + Le16(0) + Le16(0) + Le16(width) + Le16(height);
  std::string file = "GIF89a" + Le16(1) + Le16(1) + std::string("\x80\0\0\xFF\0\0\0\0\0", 9);
  for (int32_t i = 0; i < count; ++i)
    file += image + (i % 2 ? '\x40' : '\0') + data;
  return file + ";";
}

// Animations whose frames are many or far larger than their canvas are read
// in time and memory that follow the file's size and the canvas: the tool,
// capped at 2.5 GiB and 10 s of CPU, reads every frame of each. Found by a
// hostile run; the files are made here, being megabytes.
TEST(HostileHeaders, AnimationsCostTheirFramesOnTheirCanvas)
{
  struct Case {
    const char* file;
    std::string bytes;
    int32_t frames;
    test::Image sheet;
  };
  // giflib grows its list of images by one at each image; the address
  // sanitizer's realloc copies the list each time, so there, fewer.
  const int32_t tallImages = ADDRESS_SANITIZER ? 4000 : 20000;
  test::Image tiny = test::MakeImage(100000, 1, 0xFFFF0000);
  for (size_t i = 1; i < tiny.argb.size(); i += 2)
    tiny.argb[i] = 0xFF00FF00;
  const Case cases[] = {
    // Each frame found by stepping from the first took 11 s for these.
    {"tiny.webp", TinyFramesWebP(100000), 100000, tiny},
    // Decoding every pixel of these, 8.6 billion in 3 MB, took 20 s.
    {"huge.gif", BigImagesGif(2, 65535, 65535), 2, test::MakeImage(2, 1, 0xFFFF0000)},
    // Stepping through each image's rows took 15 s for these (7 MB).
    {"tall.gif", BigImagesGif(tallImages, 1, 65535), tallImages, test::MakeImage(tallImages, 1, 0xFFFF0000)},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::WriteFileBytes(dir / c.file, c.bytes);
    test::RunOptions run;
    run.prefix = test::ResourceLimits(2560 * 1024, 10);
    run.closeInput = true;
    run.workingDirectory = dir.path();
    const test::RunResult result =
      test::RunProgram(SPRITESTRIP_BINARY, {"--out", dir.path().string(), "-b", "transparent", c.file}, run);
    EXPECT_EQ(result.status, 0) << result.err;
    if (result.status != 0)
      continue;
    const std::string read = "\"" + std::string(c.file) + "\": " + std::to_string(c.frames) + " frames read";
    EXPECT_EQ(result.err.substr(0, read.size()), read);
    const std::string stem = std::filesystem::path(c.file).stem().string();
    EXPECT_EQ(test::DecodePng(dir / (stem + "_result.png")), c.sheet);
  }
}

} // namespace
