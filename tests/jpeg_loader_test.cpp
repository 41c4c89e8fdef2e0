/*
 * Decodes JPEG data with PixmapLoaderJPG and checks format, size and pixels, then what comes back
 * for short reads, early ends, damage and input of other kinds. JpegFile fetches a test file's
 * bytes and LoadJpeg decodes them from a memory stream, so a test can cut or alter the bytes in
 * between. Expected pixels come from another decoder's reference or from a second decode of the
 * intact file. The last test goes through ReadImageFile instead, to reach the decoder by way of
 * the chain.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/read/image_reader.h"
#include "image/read/pixmap_loader.h"
#include "tests/decoder_harness.h"
#include "tests/test_support.h"

namespace {

std::string JpegFile(const std::string& name)
{
  return test::ReadFileBytes(test::DataFile("jpeg/" + name));
}

PixmapRef LoadJpeg(const std::string& bytes, int32_t maxRead = INT32_MAX)
{
  PixmapLoaderJPG loader;
  return loader.LoadPixmap(test::MemoryStream::Create(bytes, -1, maxRead));
}

// Rows [0, rows) of two pixmaps hold the same pixel bytes.
bool SameRows(const Pixmap& a, const Pixmap& b, int32_t rows)
{
  // Heights are not compared, so rows must not exceed the height of either pixmap.
  if (a.width != b.width || a.format != b.format)
    return false;
  for (int32_t y = 0; y < rows; ++y)
    if (std::memcmp(a.PixelPtr(0, y), b.PixelPtr(0, y), static_cast<size_t>(a.RowBytes())) != 0)
      return false;
  return true;
}

// Offset of the first start-of-scan marker, counted at its 0xFF byte, so a cut there leaves the
// marker out too. A progressive file has several scans; this finds the first.
size_t ScanStart(const std::string& file)
{
  return file.find("\xFF\xDA");
}

TEST(JpegLoader, GivesGreyFilesAsI8AndColourFilesAsRgb888)
{
  const struct {
    const char* file;
    int32_t format;
    int32_t width;
    int32_t height;
  } cases[] = {
      {"hopper.jpg", FORMAT_RGB888, 128, 128},           // baseline
      {"hopper_gray.jpg", FORMAT_I8, 128, 128},          //
      {"progressive_test.jpg", FORMAT_RGB888, 32, 23},   // progressive
      {"truncated_jpeg.jpg", FORMAT_RGB888, 100, 100},   // progressive, ends early
      {"icc-after-SOF.jpg", FORMAT_I8, 10, 10},          //
      {"orientation_rectangle.jpg", FORMAT_RGB888, 2, 1} // one row, rows padded to 4 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const PixmapRef pixmap = LoadJpeg(JpegFile(c.file));
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->format, c.format);
    EXPECT_EQ(pixmap->width, c.width);
    EXPECT_EQ(pixmap->height, c.height);
    // Two RGB888 pixels take 6 bytes and ten I8 pixels take 10, so those two files need padding to
    // pass; 128 x 3 = 384 would pass without.
    EXPECT_EQ(pixmap->pitch % 4, 0);
  }
}

TEST(JpegLoader, ProgressiveFileMatchesAnotherDecodersResult)
{
  // The reference comes from a different decoder: its inverse transform and
  // upsampling round differently, so pixels may differ by a few levels.
  const PixmapRef pixmap = LoadJpeg(JpegFile("progressive_test.jpg"));
  const test::Image reference = test::DecodePng(test::DataFile("jpeg/progressive_test.reference.png"));
  ASSERT_NE(pixmap, nullptr);
  ASSERT_EQ(pixmap->width, reference.width);
  ASSERT_EQ(pixmap->height, reference.height);
  int worst = 0;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      const uint32_t ours = pixmap->ReadPixel(x, y), theirs = reference.at(x, y);
      // Takes the four bytes of a pixel one by one. They become int before the subtraction, as an
      // unsigned difference below zero would wrap: 0x80 against 0x83 must count as 3.
      for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((ours >> shift) & 0xFF) - static_cast<int>((theirs >> shift) & 0xFF)));
    }
  }
  EXPECT_LE(worst, 4);
}

TEST(JpegLoader, ShortReadsGiveTheSameImage)
{
  // One byte per Read makes every marker segment the decoder skips span
  // many refills of its buffer.
  for (const char* name : {"progressive_test.jpg", "hopper.jpg"}) {
    SCOPED_TRACE(name);
    const std::string file = JpegFile(name);
    const PixmapRef whole = LoadJpeg(file);
    ASSERT_NE(whole, nullptr);
    for (const int32_t maxRead : {1, 7, 4095}) {
      const PixmapRef dribbled = LoadJpeg(file, maxRead);
      ASSERT_NE(dribbled, nullptr) << maxRead;
      EXPECT_TRUE(SameRows(*whole, *dribbled, whole->height)) << maxRead;
    }
  }
}

TEST(JpegLoader, DataEndingEarlyStillGivesTheRowsBeforeTheEnd)
{
  const std::string file = JpegFile("hopper.jpg");
  const PixmapRef whole = LoadJpeg(file);
  ASSERT_NE(whole, nullptr);
  const size_t scan = ScanStart(file);
  // Keeps the whole header and 60% of what follows the scan's start: of 1000 bytes, 600.
  // Multiplying before dividing keeps the integer arithmetic from giving 0.
  const PixmapRef cut = LoadJpeg(file.substr(0, scan + (file.size() - scan) * 6 / 10));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->width, whole->width);
  EXPECT_EQ(cut->height, whole->height);
  // A 4:2:0 file codes 16 rows at a time; the first rows lie well before
  // the cut.
  EXPECT_TRUE(SameRows(*whole, *cut, 32));
}

TEST(JpegLoader, GivesNothingSilentlyForWhatItCannotDecode)
{
  const std::string file = JpegFile("hopper.jpg");
  const size_t scan = ScanStart(file);
  // A stream that fails differs from data that merely ends: failAt 5000 must give nothing, while
  // the file cut within its scan in the test above still gives a pixmap. -1 means no failure.
  const struct {
    const char* what;
    std::string bytes;
    int64_t failAt;
  } cases[] = {
      {"four channels (YCCK)", JpegFile("pil_sample_cmyk.jpg"), -1},
      {"empty", "", -1},
      {"text", "This is no image at all, just a line of text.\n", -1},
      {"PNG file", test::ReadFileBytes(test::DataFile("png/basn2c08.png")), -1},
      {"start marker only", "\xFF\xD8", -1},
      {"one byte", "\xFF", -1},
      {"cut inside the header", file.substr(0, 100), -1},
      {"cut just before the scan", file.substr(0, scan), -1},
      {"stream fails at once", file, 0},
      {"stream fails in the scan", file, 5000},
  };
  std::vector<PixmapRef> results;
  // Only the decoding runs inside the capture. The checks wait until after it, so that a failure
  // message from them cannot end up in output.
  const std::string output = test::CapturedOutput([&] {
    for (const auto& c : cases) {
      PixmapLoaderJPG loader;
      results.push_back(loader.LoadPixmap(test::MemoryStream::Create(c.bytes, c.failAt)));
    }
  });
  EXPECT_EQ(output, "");
  for (size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(results[i], nullptr) << cases[i].what;
}

TEST(JpegLoader, DamagedFilesDecodeWholeOrNotAtAll)
{
  // libjpeg recovers from some damage with a warning and refuses other
  // damage; either way the result is a complete pixmap of the header's size
  // or nothing, and nothing is printed.
  const std::string file = JpegFile("hopper.jpg");
  const size_t scan = ScanStart(file);
  // Inverting all eight bits is sure to change the byte, whatever it was. The copy leaves file
  // intact for the next case.
  auto flipped = [&](size_t at) {
    std::string bytes = file;
    bytes[at] = static_cast<char>(~bytes[at]);
    return bytes;
  };
  std::string zeroed = file;
  // Replaces 500 bytes with as many zeros, so the file keeps its length and the data after the
  // stretch its place.
  zeroed.replace(scan + 1000, 500, 500, '\0');
  // width is what the header promises, checked if a pixmap comes back. The frame header flip keeps
  // it at 128: the 9 bytes before the flipped one are marker (2), length (2), precision (1),
  // height (2) and width (2), so the component count is hit and 3 becomes 252.
  const struct {
    const char* what;
    std::string bytes;
    int32_t width;
  } cases[] = {
      {"segment length runs into the data", JpegFile("photoshop-200dpi-broken.jpg"), 200},
      {"segment one byte short", JpegFile("truncated_app14.jpg"), 100},
      {"flipped byte early in the scan", flipped(scan + 40), 128},
      {"flipped byte late in the scan", flipped(file.size() - 100), 128},
      {"flipped byte in a Huffman table", flipped(scan - 60), 128},
      {"flipped byte in the frame header", flipped(file.find("\xFF\xC0") + 9), 128},
      {"zeroed stretch in the scan", zeroed, 128},
  };
  std::vector<PixmapRef> results;
  const std::string output = test::CapturedOutput([&] {
    for (const auto& c : cases)
      results.push_back(LoadJpeg(c.bytes));
  });
  EXPECT_EQ(output, "");
  for (size_t i = 0; i < results.size(); ++i) {
    // Nothing is an accepted result here. It still takes its place in results, which keeps the
    // index in step with cases.
    if (!results[i])
      continue;
    EXPECT_EQ(results[i]->format, FORMAT_RGB888) << cases[i].what;
    EXPECT_EQ(results[i]->width, cases[i].width) << cases[i].what;
  }
}

TEST(JpegLoader, ReadImageFileFindsJpegFilesThroughTheChain)
{
  // The TGA and PNG decoders are asked first and must leave the file to
  // this one from its first byte.
  const PixmapRef viaChain = ReadImageFile(test::DataFile("jpeg/hopper_gray.jpg").string());
  const PixmapRef direct = LoadJpeg(JpegFile("hopper_gray.jpg"));
  ASSERT_NE(viaChain, nullptr);
  ASSERT_NE(direct, nullptr);
  // SameRows also wants equal width and format, so a grey file that came through the chain as
  // colour would fail here.
  EXPECT_TRUE(SameRows(*viaChain, *direct, direct->height));
}

} // namespace
