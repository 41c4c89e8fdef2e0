// Every decoder without memory for its pixels: ReadImage reports a file it
// takes as OutOfMemory, and one it refuses (or cannot decode, given memory)
// as NotAnImage. Pixel memory is refused in-process, so the sanitizer build
// runs these too.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/read/image_reader.h"
#include "image/pixel_memory.h"
#include "tests/fixture_bytes.h"
#include "tests/library_encoders.h"
#include "tests/test_support.h"

// Problems by name in failure messages.
void PrintTo(ImageRead::Problem problem, std::ostream* out)
{
  using enum ImageRead::Problem;
  switch (problem) {
  case None: *out << "None"; return;
  case OutOfMemory: *out << "OutOfMemory"; return;
  case NotAnImage: *out << "NotAnImage"; return;
  default: *out << "another problem (" << static_cast<int>(problem) << ")"; return;
  }
}

namespace {

using Problem = ImageRead::Problem;

std::string DataBytes(const std::string& relative)
{
  return test::ReadFileBytes(test::DataFile(relative));
}

// bytes with count bytes from at on replaced by value.
std::string Overwritten(std::string bytes, size_t at, size_t count, char value)
{
  EXPECT_LE(at + count, bytes.size());
  bytes.replace(at, count, count, value);
  return bytes;
}

// The first byte after the first occurrence of marker.
size_t After(const std::string& bytes, const std::string& marker, size_t from = 0)
{
  const size_t at = bytes.find(marker, from);
  EXPECT_NE(at, std::string::npos) << marker;
  return at + marker.size();
}

// A 4 x 4 GIF of two colours.
std::string Gif()
{
  test::GifFrame frame{0, 0, 4, 4, std::vector<uint8_t>(16, 1)};
  return test::EncodeGif(4, 4, {0xFF000000, 0xFFFFFFFF}, {frame});
}

test::Image Flat(uint32_t argb) { return test::MakeImage(8, 8, argb); }

struct DecoderCase {
  const char* name;
  std::string valid;
  // Taken by the decoder, which allocates its pixels before it meets the
  // damage.
  std::string damaged;
  // Refused by the decoder before it allocates anything.
  std::string badHeader;
};

std::vector<DecoderCase> Cases()
{
  const std::string png = DataBytes("png/basn3p08.png");
  const std::string direct = DataBytes("png/basn6a08.png");
  const std::string jpeg = DataBytes("jpeg/hopper.jpg");
  const std::string progressive = DataBytes("jpeg/progressive_test.jpg");
  const std::string tga = DataBytes("tga/pillow/200x32_rgb_tl_rle.tga");
  const std::string bmp = DataBytes("bmp/bmpsuite/g/rgb24.bmp");
  const std::string bmpRle = DataBytes("bmp/bmpsuite/g/pal8rle.bmp");
  const std::string gif = Gif();
  const std::string webp = test::EncodeWebP(Flat(0x80FF8000), test::WebPKind::Lossless);
  const std::string animation = test::EncodeAnimatedWebP({Flat(0xFF2060A0), Flat(0xFFE0C020)});
  // The first frame's lossless data: after the chunk header, its 5-byte
  // header, then up to the next frame.
  const size_t frameData = After(animation, "VP8L") + 4 + 5;
  const size_t secondFrame = animation.find("ANMF", frameData);
  // The scan after the first: its component selector.
  const size_t secondScan = After(progressive, "\xFF\xDA", After(progressive, "\xFF\xDA"));

  return {
    // Palette files go through libpng.
    {"PNG through libpng",
     png,
     // A flipped byte in the image data: its chunk's CRC is wrong.
     Overwritten(png, After(png, "IDAT") + 10, 1, '\x55'),
     // The same in the header chunk.
     Overwritten(png, After(png, "IHDR") + 9, 1, '\x55')},
    {"PNG through the quick path", direct, Overwritten(direct, After(direct, "IDAT") + 10, 1, '\x55'),
     Overwritten(direct, After(direct, "IHDR") + 9, 1, '\x55')},
    {"JPEG",
     jpeg,
     // A progressive file's second scan names a component the frame lacks:
     // met once the pixmap is made, as all scans are read.
     Overwritten(progressive, secondScan + 3, 1, '\x7F'),
     // A sample precision of 3 bits.
     Overwritten(jpeg, After(jpeg, "\xFF\xC0") + 2, 1, '\x03')},
    {"TGA",
     tga,
     // The run-length data ends early.
     tga.substr(0, tga.size() / 2),
     // Image type 7 does not exist.
     Overwritten(tga, 2, 1, '\x07')},
    {"BMP",
     bmp,
     // Run-length data may cover any number of rows, so only reading it
     // finds that it ends early.
     bmpRle.substr(0, bmpRle.size() / 2),
     // 7 bits per pixel.
     Overwritten(bmp, 28, 1, '\x07')},
    {"GIF",
     gif,
     // Codes past the end of the LZW table: the image data (after the
     // header, the screen, a two-entry colour table, the image descriptor
     // and the code size) is all ones.
     Overwritten(gif, 6 + 7 + 6 + 10 + 2, 4, '\xFF'),
     // A record of unknown type where the image descriptor should be.
     Overwritten(gif, 6 + 7 + 6, 1, '\x00')},
    {"WebP",
     webp,
     Overwritten(webp, 30, webp.size() - 30, '\xFF'),
     // The lossless signature byte.
     Overwritten(webp, After(webp, "VP8L") + 4, 1, '\x00')},
    {"WebP animation",
     animation,
     Overwritten(animation, frameData, secondFrame - frameData, '\xFF'),
     Overwritten(animation, frameData - 5, 1, '\x00')},
  };
}

// What ReadImage makes of bytes.
Problem ProblemOf(const test::TempDir& dir, const std::string& bytes)
{
  const test::fs::path path = dir / "image";
  test::WriteFileBytes(path, bytes);
  return ReadImage(path.string()).problem;
}

TEST(DecoderMemory, LackOfMemoryIsToldFromDamage)
{
  using enum ImageRead::Problem;
  const struct {
    const char* what;
    std::string DecoderCase::*file;
    Problem withMemory;
    Problem withoutMemory;
  } kinds[] = {
    {"valid", &DecoderCase::valid, None, OutOfMemory},
    // Without memory the decoder stops before the damage.
    {"damaged past the allocation", &DecoderCase::damaged, NotAnImage, OutOfMemory},
    {"damaged in the header", &DecoderCase::badHeader, NotAnImage, NotAnImage},
  };
  const test::TempDir dir;
  for (const DecoderCase& c : Cases())
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(c.name) + ", " + kind.what);
      const std::string& file = c.*kind.file;
      EXPECT_EQ(ProblemOf(dir, file), kind.withMemory);
      const RefusedPixelMemory refused;
      EXPECT_EQ(ProblemOf(dir, file), kind.withoutMemory);
    }
}

} // namespace

namespace {

// A PNG header claiming side x side pixels of colour type colourType, with
// image data of a few bytes that inflate to nothing.
std::string ClaimingPng(uint32_t side, char colourType)
{
  return std::string("\x89PNG\r\n\x1A\n", 8) +
         test::PngChunk("IHDR", test::Be32(side) + test::Be32(side) + std::string{8, colourType, 0, 0, 0}) +
         test::PngChunk("IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8)) + test::PngChunk("IEND", "");
}

// A TGA header of side x side 24-bit pixels, plain (type 2) or run-length
// encoded (10), and one run packet after it.
std::string ClaimingTga(uint16_t side, char type)
{
  return std::string{0, 0, type} + std::string(9, '\0') + test::Le16(side) + test::Le16(side) +
         std::string{24, 0} + std::string("\xFF\x10\x20\x30", 4);
}

// Data too short for the pixels the header claims is damage, found before
// any pixel memory is asked for: so without memory too. Image data inflates
// at most 1032-fold; a run-length packet gives at most 128 pixels.
TEST(DecoderMemory, DataTooShortForItsPixelsIsDamageNotLackOfMemory)
{
  const test::TempDir dir;
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
    {"PNG, RGBA, the quick path's, 1024 x 1024", ClaimingPng(1024, 6)},
    {"PNG, RGBA, 16384 x 16384", ClaimingPng(16384, 6)},
    {"PNG, grey, libpng's, 1024 x 1024", ClaimingPng(1024, 0)},
    {"PNG, grey, 16384 x 16384", ClaimingPng(16384, 0)},
    {"TGA, plain, 4096 x 4096", ClaimingTga(4096, 2)},
    {"TGA, run-length, 4096 x 4096", ClaimingTga(4096, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ProblemOf(dir, c.file), Problem::NotAnImage);
    const RefusedPixelMemory refused;
    EXPECT_EQ(ProblemOf(dir, c.file), Problem::NotAnImage);
  }
}

// Blocks given back are handed out again without clearing to decoders that
// write every byte: what they leave of an earlier image, the padding after
// each row included, is nothing.
TEST(DecoderMemory, AReusedBlockShowsNothingOfTheImageBefore)
{
  const test::TempDir dir;
  // Rows whose bytes are not a multiple of 4 leave padding; each pixmap is
  // past the size of blocks that are kept for reuse.
  const int width = 1999, height = 1200;
  const test::Image image = test::MakeImage(width, height, 0xFF102030);
  const struct {
    const char* what;
    test::PngLayout layout;
    RgbLayout rgb;
  } cases[] = {
    {"RGB through the quick path", test::PngLayout::Rgb, RgbLayout::Rgb888},
    {"grey through libpng", test::PngLayout::Grey, RgbLayout::Rgb888},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::fs::path path = dir / "sheet.png";
    test::EncodePng(path, image, c.layout);
    {
      // Leaves a block of 0xAB behind, large enough for the decode's.
      const PixmapRef earlier = Pixmap::Create(width, height, FORMAT_RGBA8888);
      ASSERT_TRUE(earlier);
      std::memset(earlier->pixels, 0xAB, static_cast<size_t>(earlier->capacity));
    }
    const ImageRead read = ReadImage(path.string(), {}, c.rgb);
    ASSERT_TRUE(read.image);
    const Pixmap& pixmap = *read.image;
    ASSERT_GT(pixmap.pitch, pixmap.RowBytes());
    for (int32_t y = 0; y < pixmap.height; ++y) {
      const uint8_t* row = pixmap.PixelPtr(0, y);
      ASSERT_EQ(std::count(row + pixmap.RowBytes(), row + pixmap.pitch, 0), pixmap.pitch - pixmap.RowBytes()) << y;
      ASSERT_EQ(pixmap.ReadPixel(width - 1, y), c.layout == test::PngLayout::Grey ? 0xFF303030u : 0xFF102030u);
    }
  }
}

} // namespace
