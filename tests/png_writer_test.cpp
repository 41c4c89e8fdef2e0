/*
 * Writes pixmaps through WritePng into files in a temporary directory, then compares the decoded
 * pixels with what the source pixmap itself returns. WritePngFile closes the stream before
 * returning, so a test can read the finished file at once; AsImage builds the expected picture.
 * Some tests look at raw header bytes and chunk types instead.
 */
#include "image/write/png_writer.h"

#include <gtest/gtest.h>

#include "image/file_stream.h"
#include "tests/test_support.h"

namespace test {
namespace {

// A 47 x 33 gradient with varying alpha: odd sizes catch row-length slips.
PixmapRef Gradient(PixelFormat format)
{
  auto rgba = Pixmap::Create(47, 33, FORMAT_RGBA8888, 4);
  // The colours peak at 230, 224 and 234 and alpha falls from 255 to 159, so no channel leaves 0
  // to 255 and none needs masking.
  for (int32_t y = 0; y < 33; ++y)
    for (int32_t x = 0; x < 47; ++x)
      rgba->WritePixel(x, y, MakeArgb(255 - 3 * y, x * 5, y * 7, (x + y) * 3));
  return rgba->Convert(format);
}

// WritePng into a file created or emptied at path; false when the file
// cannot be opened or the encoder fails.
bool WritePngFile(const Pixmap& pixmap, const fs::path& path, int32_t level)
{
  const std::shared_ptr<CStream> stream = CStream::OpenFile(path.string(), false, true);
  if (!stream)
    return false;
  const bool written = WritePng(pixmap, *stream, level);
  stream->Close();
  return written;
}

// Reads the pixels after conversion to the pixmap's format, so whatever that format cannot hold is
// missing from the expected picture too.
Image AsImage(const Pixmap& pixmap)
{
  Image image = MakeImage(pixmap.width, pixmap.height, 0);
  for (int32_t y = 0; y < pixmap.height; ++y)
    for (int32_t x = 0; x < pixmap.width; ++x)
      image.argb[static_cast<size_t>(y) * image.width + x] = pixmap.ReadPixel(x, y);
  return image;
}

TEST(PngWriter, EveryFormatRoundTripsWithItsColourType)
{
  struct Case {
    PixelFormat format;
    int colourType;
  } cases[] = {
      {FORMAT_I8, 0}, {FORMAT_A8, 6}, {FORMAT_BGR888, 2}, {FORMAT_RGB888, 2}, {FORMAT_BGRA8888, 6}, {FORMAT_RGBA8888, 6},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format));
    const PixmapRef pixmap = Gradient(c.format);
    const fs::path path = dir / "out.png";
    ASSERT_TRUE(WritePngFile(*pixmap, path, 9));
    const std::string bytes = ReadFileBytes(path);
    // One IDAT is enough: even 4-byte pixels make only 33 * (1 + 47 * 4) = 6237 bytes of rows,
    // below a full chunk's 8192.
    EXPECT_EQ(PngChunkTypes(bytes), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // Signature, IHDR length and type, width and height take 8 + 4 + 4 + 4 + 4 = 24 bytes; depth
    // and colour type follow.
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], c.colourType);
    EXPECT_EQ(DecodePng(path), AsImage(*pixmap));
  }
}

TEST(PngWriter, AWindowWithAWiderPitchIsWrittenAsItsOwnPixels)
{
  TempDir dir;
  auto strip = Pixmap::Create(12, 9, FORMAT_RGBA8888, 4);
  strip->ClearPixels(0xFFFF00FF);
  strip->WritePixel(3, 4, 0x20304050);
  strip->WritePixel(10, 8, 0xFF000000);
  // Leaves out the strip's last column: a row holds 44 bytes of pixels, but the strip's own rows
  // hold 48. Stepping by 44 would misplace the marked pixel in row 4.
  auto window = strip->Window(0, 0, 11, 9);
  ASSERT_TRUE(WritePngFile(*window, dir / "w.png", 9));
  EXPECT_EQ(DecodePng(dir / "w.png"), AsImage(*window));
}

TEST(PngWriter, LevelIsClampedAndAnyLevelDecodesTheSame)
{
  TempDir dir;
  const PixmapRef pixmap = Gradient(FORMAT_RGBA8888);
  std::string bytes[4];
  const int32_t levels[] = {-3, 0, 9, 12};
  for (int i = 0; i < 4; ++i) {
    const fs::path path = dir / ("l" + std::to_string(i) + ".png");
    ASSERT_TRUE(WritePngFile(*pixmap, path, levels[i]));
    bytes[i] = ReadFileBytes(path);
    EXPECT_EQ(DecodePng(path), AsImage(*pixmap));
  }
  // -3 must act as 0 and 12 as 9, byte for byte. Level 0 stores without compressing, hence the
  // larger file.
  EXPECT_EQ(bytes[0], bytes[1]);
  EXPECT_EQ(bytes[2], bytes[3]);
  EXPECT_GT(bytes[0].size(), bytes[2].size());
}

TEST(PngWriter, LongIdatStreamsComeIn8192ByteChunks)
{
  TempDir dir;
  auto noisy = Pixmap::Create(300, 300, FORMAT_RGB888, 4);
  uint32_t state = 1;
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 300; ++x)
      noisy->WritePixel(x, y, state = state * 1664525u + 1013904223u);
  const fs::path path = dir / "n.png";
  ASSERT_TRUE(WritePngFile(*noisy, path, 9));
  const std::string bytes = ReadFileBytes(path);
  const auto types = PngChunkTypes(bytes);
  // Noise hardly compresses, and the rows come to 300 * 901 = 270300 bytes. The first IDAT must
  // not be the last, which may be shorter.
  ASSERT_GT(types.size(), 4u);
  // The first IDAT's length field sits right after IHDR (8 + 25 bytes).
  const auto* length = reinterpret_cast<const uint8_t*>(bytes.data() + 33);
  EXPECT_EQ((length[0] << 24) | (length[1] << 16) | (length[2] << 8) | length[3], 8192);
}

TEST(PngWriter, FailuresGiveFalse)
{
  TempDir dir;
  const PixmapRef empty = Pixmap::Create(0, 0, FORMAT_RGBA8888, 4);
  // An empty image is refused by the encoder after the file was opened.
  EXPECT_FALSE(WritePngFile(*empty, dir / "empty.png", 9));
  EXPECT_EQ(ReadFileBytes(dir / "empty.png"), "");
  EXPECT_FALSE(WritePngFile(*Gradient(FORMAT_RGBA8888), dir / "no/such/dir.png", 9));
  EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST(PngWriter, WidthsBeyondAMillionAreWritten)
{
  TempDir dir;
  // libpng refuses widths above 1,000,000 unless its user limits are raised.
  auto wide = Pixmap::Create(1'500'000, 1, FORMAT_RGBA8888, 4);
  wide->ClearPixels(0xFF102030);
  wide->WritePixel(1'499'999, 0, 0x00000000);
  const fs::path path = dir / "wide.png";
  ASSERT_TRUE(WritePngFile(*wide, path, 1));
  const std::string bytes = ReadFileBytes(path);
  EXPECT_EQ(PngChunkTypes(bytes).back(), "IEND");
  const auto* width = reinterpret_cast<const uint8_t*>(bytes.data() + 16); // IHDR's first field
  EXPECT_EQ((uint32_t{width[0]} << 24) | (width[1] << 16) | (width[2] << 8) | width[3], 1'500'000u);
}

} // namespace
} // namespace test
