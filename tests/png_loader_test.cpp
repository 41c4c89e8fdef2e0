/*
 * Feeds PNG files from the test data, whole, cut or patched, to PixmapLoaderPNG and checks what
 * comes back. Good files are compared pixel by pixel with an independent reading by
 * ReadPngReference. Since that reading takes no interlaced files, interlaced ones are compared
 * with the reading of a plain twin. Damaged files are built in memory from good ones and must give
 * null, while sizes past the limits must throw ImageTooLarge. The last test goes through
 * ReadImageFile and files on disk instead of calling the loader directly.
 */
#include <zlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/file_stream.h"
#include "image/image_reader.h"
#include "image/image_size.h"
#include "image/pixmap_loader.h"
#include "tests/decoder_harness.h"
#include "tests/png_reference.h"
#include "tests/test_support.h"

namespace {

std::string PngFile(const std::string& name)
{
  return test::ReadFileBytes(test::DataFile("png/" + name));
}

// Uses a fresh loader with default settings, so opaque colour stays RGB888. Null means the bytes
// could not be decoded; ImageTooLarge passes through to the caller, which the limit test relies
// on.
PixmapRef LoadPng(const std::string& bytes)
{
  PixmapLoaderPNG loader;
  return loader.LoadPixmap(test::MemoryStream::Create(bytes));
}

// Compares through ReadPixel's ARGB values, so one reference serves every pixel format. The sizes
// are asserted first because at() does no range check. A reference that could not be read has size
// 0 x 0 and so fails here as well.
void ExpectPixels(const Pixmap& pixmap, const test::PngReference& expected)
{
  ASSERT_EQ(pixmap.width, expected.width);
  ASSERT_EQ(pixmap.height, expected.height);
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      ASSERT_EQ(pixmap.ReadPixel(x, y), expected.at(x, y)) << "pixel " << x << "," << y;
}

// The file with the chunk starting at offset rewritten from byte skip on
// (skip counts from the chunk's type) and its checksum made to fit again, so
// that libpng meets the new values instead of a checksum error.
std::string PatchChunk(std::string file, size_t offset, size_t skip, const std::string& bytes)
{
  // Overwrites in place, so the file keeps its length and the chunk its length field. For IHDR at
  // offset 8, skip 4 lands on byte 16, the first byte of the width.
  file.replace(offset + 4 + skip, bytes.size(), bytes);
  const uint32_t length = test::png_reference_detail::BigEndian32(file, offset);
  // A PNG checksum covers the type and the data but not the length field, hence 4 + length bytes
  // from offset + 4. For IHDR that is 17 bytes from byte 12, with the checksum stored big-endian
  // at bytes 29 to 32.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + offset + 4), 4 + length);
  for (int i = 0; i < 4; ++i)
    file[offset + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
  return file;
}

constexpr size_t IHDR_OFFSET = 8;
// Length, type and checksum take 12 bytes and the header data 13, so the next chunk starts at byte
// 33.
constexpr size_t IHDR_END = IHDR_OFFSET + 12 + 13;

// The search finds the chunk's type; its length field starts 4 bytes earlier, which is the offset
// PatchChunk expects. The file must contain an IDAT chunk.
size_t FirstIdatOffset(const std::string& file)
{
  return file.find("IDAT") - 4;
}

// Takes exactly 8 bytes, big-endian width and then height. A longer string would run on into the
// bit depth and colour type.
std::string WithSize(const std::string& file, const std::string& widthAndHeight)
{
  return PatchChunk(file, IHDR_OFFSET, 4, widthAndHeight);
}

TEST(PngLoader, GivesTheRawSamplesInTheFormatOfTheColourType)
{
  // Pixels are compared with the file's own samples: low grey depths scaled
  // to 0-255, 16 bits cut to the high byte, palettes and transparency chunks
  // expanded, grey with alpha spread to g, g, g, a. Background and gamma
  // chunks change nothing.
  const struct {
    const char* file;
    int32_t format;
  } cases[] = {
      {"basn0g01.png", FORMAT_I8},       {"basn0g02.png", FORMAT_I8},       {"basn0g04.png", FORMAT_I8},
      {"basn0g08.png", FORMAT_I8},       {"basn0g16.png", FORMAT_I8},       {"basn2c08.png", FORMAT_RGB888},
      {"basn2c16.png", FORMAT_RGB888},   {"basn3p01.png", FORMAT_RGB888},   {"basn3p08.png", FORMAT_RGB888},
      {"s01n3p01.png", FORMAT_RGB888},   {"s35n3p04.png", FORMAT_RGB888},   {"basn4a08.png", FORMAT_RGBA8888},
      {"basn4a16.png", FORMAT_RGBA8888}, {"basn6a08.png", FORMAT_RGBA8888}, {"basn6a16.png", FORMAT_RGBA8888},
      {"tbbn0g04.png", FORMAT_RGBA8888}, {"tbrn2c08.png", FORMAT_RGBA8888}, {"tbbn3p08.png", FORMAT_RGBA8888},
      {"tp1n3p08.png", FORMAT_RGBA8888}, {"bgan6a08.png", FORMAT_RGBA8888}, {"g03n2c08.png", FORMAT_RGB888},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = PngFile(c.file);
    const PixmapRef pixmap = LoadPng(file);
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->format, c.format);
    // Rows must be padded to 4 bytes: a one-pixel RGB888 row holds 3 bytes and needs a pitch of at
    // least 4.
    EXPECT_EQ(pixmap->pitch % 4, 0);
    ExpectPixels(*pixmap, test::ReadPngReference(file));
  }
}

// A caller that works in RGBA has opaque colour widened as it is decoded:
// the same pixels, RGB and palette files without transparency as RGBA8888,
// everything else in its usual format.
TEST(PngLoader, WidensOpaqueColourToRgbaWhenAsked)
{
  const struct {
    const char* file;
    const char* reference; // the same picture, not interlaced
    int32_t format;
  } cases[] = {
      {"basn2c08.png", "basn2c08.png", FORMAT_RGBA8888}, {"basn2c16.png", "basn2c16.png", FORMAT_RGBA8888},
      {"basn3p01.png", "basn3p01.png", FORMAT_RGBA8888}, {"s35i3p04.png", "s35n3p04.png", FORMAT_RGBA8888},
      {"basi3p08.png", "basn3p08.png", FORMAT_RGBA8888}, {"g03n2c08.png", "g03n2c08.png", FORMAT_RGBA8888},
      {"tbrn2c08.png", "tbrn2c08.png", FORMAT_RGBA8888}, {"tp1n3p08.png", "tp1n3p08.png", FORMAT_RGBA8888},
      {"basn6a08.png", "basn6a08.png", FORMAT_RGBA8888}, {"basn0g08.png", "basn0g08.png", FORMAT_I8},
      {"basn4a08.png", "basn4a08.png", FORMAT_RGBA8888},
  };
  // One loader decodes all the cases in turn, so anything it carried over from one file to the
  // next would show up as wrong pixels or a wrong format.
  PixmapLoaderPNG widening(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const PixmapRef pixmap = widening.LoadPixmap(test::MemoryStream::Create(PngFile(c.file)));
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->format, c.format);
    ExpectPixels(*pixmap, test::ReadPngReference(PngFile(c.reference)));
  }
}

TEST(PngLoader, OneBitGreyBecomesBlackAndWhite)
{
  const PixmapRef pixmap = LoadPng(PngFile("basn0g01.png"));
  ASSERT_NE(pixmap, nullptr);
  ASSERT_EQ(pixmap->format, FORMAT_I8);
  // Marks each byte value that occurs. Reading one byte per pixel is right only for FORMAT_I8,
  // hence the assertion above.
  bool seen[256] = {};
  for (int y = 0; y < pixmap->height; ++y)
    for (int x = 0; x < pixmap->width; ++x)
      seen[*pixmap->PixelPtr(x, y)] = true;
  // A sample of 1 at depth 1 must be scaled to 255, not left as 1, so nothing may lie between the
  // two extremes, and both must occur.
  for (int v = 1; v < 255; ++v)
    EXPECT_FALSE(seen[v]) << v;
  EXPECT_TRUE(seen[0] && seen[255]);
}

TEST(PngLoader, InterlacedFilesComeOutWhole)
{
  const struct {
    const char* interlaced;
    const char* plain;
  } pairs[] = {
      {"basi0g01.png", "basn0g01.png"}, {"basi0g16.png", "basn0g16.png"}, {"basi3p08.png", "basn3p08.png"},
      {"basi4a08.png", "basn4a08.png"}, {"basi6a16.png", "basn6a16.png"}, {"s35i3p04.png", "s35n3p04.png"},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.interlaced);
    const PixmapRef pixmap = LoadPng(PngFile(pair.interlaced));
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->format, LoadPng(PngFile(pair.plain))->format);
    ExpectPixels(*pixmap, test::ReadPngReference(PngFile(pair.plain)));
  }
}

TEST(PngLoader, GivesNothingSilentlyForWhatItCannotDecode)
{
  const std::string good = PngFile("basn2c08.png");
  const size_t idat = FirstIdatOffset(good);
  std::string badChecksum = good;
  // Flips one bit of the 21st data byte (8 skips length and type) and leaves the stored checksum
  // as it was, so the two disagree.
  badChecksum[idat + 8 + 20] ^= 0x10;
  // The patched entries have fitting checksums, so the values themselves must be refused. The size
  // strings need an explicit length of 8 because they contain zero bytes.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "This is no image at all, just a line of text.\n"},
      {"cut inside the signature", good.substr(0, 5)},
      {"signature only", good.substr(0, 8)},
      {"cut after the header", good.substr(0, IHDR_END)},
      {"cut inside the image data", good.substr(0, good.size() / 2)},
      {"cut before the end chunk", good.substr(0, good.size() - 12)},
      {"cut inside the end chunk", good.substr(0, good.size() - 1)},
      {"damaged data checksum", badChecksum},
      {"damaged compressed data", PatchChunk(good, idat, 4, "\xFF\xFF\xFF\xFF")},
      {"width 0", WithSize(good, std::string("\0\0\0\0\0\0\0\x20", 8))},
      {"far more pixels than the file holds", WithSize(PngFile("basn6a08.png"), std::string("\0\0\x10\0\0\0\x10\0", 8))},
      {"broken signature", PngFile("xs1n0g01.png")},
      {"line ends converted", PngFile("xcrn0g04.png")},
      {"header checksum", PngFile("xhdn0g08.png")},
      {"image data checksum", PngFile("xcsn0g01.png")},
      {"no image data", PngFile("xdtn0g01.png")},
      {"colour type 1", PngFile("xc1n0g08.png")},
      {"bit depth 0", PngFile("xd0n2c08.png")},
  };
  // Results are gathered during the capture and checked after it, so that a failed expectation's
  // own message cannot end up in the output that must be empty.
  std::vector<PixmapRef> results;
  const std::string output = test::CapturedOutput([&] {
    for (const auto& c : cases)
      results.push_back(LoadPng(c.bytes));
  });
  EXPECT_EQ(output, "");
  for (size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(results[i], nullptr) << cases[i].what;
}

TEST(PngLoader, RefusesImagesOfMoreThanTheLimitBeforeAllocating)
{
  // 0x000F4240 is 1,000,000, so this header claims 10^12 pixels. The strip below is as wide but 32
  // high, only 32 million pixels.
  const std::string huge = WithSize(PngFile("basn6a08.png"), std::string("\0\x0F\x42\x40\0\x0F\x42\x40", 8));
  EXPECT_THROW(LoadPng(huge), ImageTooLarge);
  // The limit is on the total: a long strip of frames is fine.
  const std::string strip = WithSize(PngFile("basn6a08.png"), std::string("\0\x0F\x42\x40\0\0\0\x20", 8));
  EXPECT_EQ(LoadPng(strip), nullptr); // refused only because its data ends early
  // A side past libpng's default limit is refused saying which limit, not
  // taken for damage.
  for (const char* size : {"\0\x0F\x42\x41\0\0\0\x20", "\0\0\0\x20\0\x0F\x42\x41"}) {
    // Caught by hand rather than with EXPECT_THROW because the message matters too. The sizes are
    // 1,000,001 x 32 and the reverse, one past the limit on either side.
    try {
      LoadPng(WithSize(PngFile("basn2c08.png"), std::string(size, 8)));
      ADD_FAILURE() << "not refused";
    } catch (const ImageTooLarge& refusal) {
      EXPECT_NE(std::string(refusal.what()).find("a side past the 1000000 pixels PNG readers take"), std::string::npos)
          << refusal.what();
    }
  }
}

TEST(PngLoader, StreamFailuresGiveNothing)
{
  // The failure arises inside libpng's read callback and must come back as
  // "nothing", never as an exception through libpng.
  const std::string file = PngFile("basn6a08.png");
  const auto size = static_cast<int64_t>(file.size());
  // Byte 8 is where the signature ends, 20 lies between the header's width and height, 40 is past
  // the header, and size - 1 is the last byte of the file.
  for (const int64_t failAt : {int64_t{8}, int64_t{20}, int64_t{40}, size / 2, size - 1}) {
    PixmapLoaderPNG loader;
    EXPECT_EQ(loader.LoadPixmap(test::MemoryStream::Create(file, failAt)), nullptr) << failAt;
  }
}

TEST(PngLoader, ReadImageFileFindsPngFilesThroughTheChain)
{
  const PixmapRef pixmap = ReadImageFile(test::DataFile("png/basn4a08.png").string());
  ASSERT_NE(pixmap, nullptr);
  EXPECT_EQ(pixmap->format, FORMAT_RGBA8888);
  ExpectPixels(*pixmap, test::ReadPngReference(PngFile("basn4a08.png")));

  // A file cut in half must give null through the whole chain too, not only from the PNG loader.
  test::TempDir dir;
  const std::string file = PngFile("basn2c08.png");
  test::WriteFileBytes(dir / "cut.png", file.substr(0, file.size() / 2));
  EXPECT_EQ(ReadImageFile((dir / "cut.png").string()), nullptr);
}

} // namespace
