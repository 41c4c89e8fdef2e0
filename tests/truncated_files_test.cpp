// Real files of every format, cut off at every point of their headers and at
// many points of their pixel data, or read from a medium that fails there:
// the loader chain gives nothing or a clean image, and never crashes. Run
// under the sanitizers, these also catch any read or write out of bounds.

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/read/image_reader.h"
#include "tests/decoder_fixtures.h"
#include "tests/decoder_harness.h"
#include "tests/test_support.h"

namespace test {
namespace {

// Every prefix this short is tried: it covers the headers, palettes and
// chunk tables of all the files below.
constexpr size_t HEAD_BYTES = 2048;
// Past the head, this many cut points spread evenly over the rest.
constexpr size_t BODY_CUTS = 200;
// And every cut in the last bytes, where PNG and JPEG keep their end markers.
constexpr size_t TAIL_BYTES = 16;

// The lengths each file is cut to, shortest first, the whole file excluded.
std::vector<size_t> CutLengths(size_t size)
{
  std::vector<size_t> lengths;
  for (size_t length = 0; length < std::min(size, HEAD_BYTES); ++length)
    lengths.push_back(length);
  if (size > HEAD_BYTES) {
    const size_t step = std::max<size_t>(1, (size - HEAD_BYTES) / BODY_CUTS);
    for (size_t length = HEAD_BYTES; length < size; length += step)
      lengths.push_back(length);
  }
  for (size_t length = size > TAIL_BYTES ? size - TAIL_BYTES : 0; length < size; ++length)
    lengths.push_back(length);
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  return lengths;
}

PixmapRef ReadBytes(const std::string& bytes, int64_t failAt = -1)
{
  return ReadImageStream(MemoryStream::Create(bytes, failAt));
}

// Files of every format that decode whole, with a few of each format's
// variants: interlaced, palette, grey, 16-bit, run-length, bottom-up rows,
// rows stored right to left, colour maps, bit fields, OS/2 headers,
// progressive, a gap before the pixel data.
const char* const FILES[] = {
  "png/basn6a08.png", "png/basi0g01.png", "png/basn3p08.png", "png/s35i3p04.png",
  "png/basn0g16.png", "png/tbrn2c08.png", "png/bgan6a08.png", "png/basi6a16.png",
  "jpeg/hopper.jpg", "jpeg/hopper_gray.jpg", "jpeg/progressive_test.jpg", "jpeg/orientation_rectangle.jpg",
  "jpeg/truncated_app14.jpg",
  "tga/pillow/200x32_rgb_tl_rle.tga", "tga/pillow/200x32_rgba_bl_rle.tga", "tga/pillow/200x32_rgb_bl_raw.tga",
  "tga/pillow/200x32_rgba_tl_raw.tga", "tga/image-rs/bottom_left.tga", "tga/image-rs/b5-attrib.tga",
  "tga/tinytga/chessboard_rle.tga", "tga/pillow/200x32_p_tl_rle.tga", "tga/image-rs/cmap_offset.tga",
  "tga/pillow/200x32_l_bl_rle.tga", "tga/image-rs/top_right.tga",
  "bmp/bmpsuite/g/pal8.bmp", "bmp/bmpsuite/g/pal8topdown.bmp", "bmp/bmpsuite/g/pal1.bmp", "bmp/bmpsuite/g/pal4.bmp",
  "bmp/bmpsuite/g/rgb24.bmp", "bmp/bmpsuite/g/rgb32.bmp", "bmp/bmpsuite/g/rgb32bfdef.bmp",
  "bmp/bmpsuite/q/pal8offs.bmp", "bmp/bmpsuite/q/pal8os2v2.bmp", "bmp/bmpsuite/g/pal8rle.bmp",
  "bmp/bmpsuite/q/pal4rletrns.bmp", "bmp/bmpsuite/g/pal8os2.bmp", "bmp/bmpsuite/g/rgb16-565.bmp",
  "bmp/bmpsuite/q/rgba32-1.bmp",
};

class TruncatedFile : public testing::TestWithParam<const char*> {
protected:
  void SetUp() override
  {
    bytes = ReadFileBytes(DataFile(GetParam()));
    ASSERT_FALSE(bytes.empty());
    whole = ReadBytes(bytes);
    ASSERT_TRUE(whole) << GetParam() << " does not decode whole";
  }

  std::string bytes;
  PixmapRef whole;
};

// A cut-off file may still decode: JPEG fills in what is missing with grey,
// and data past the last row is never read. Then it is the whole image's size.
TEST_P(TruncatedFile, EveryPrefixGivesNothingOrAnImageOfTheWholeSize)
{
  for (size_t length : CutLengths(bytes.size())) {
    const PixmapRef part = ReadBytes(bytes.substr(0, length));
    if (!part)
      continue;
    ASSERT_EQ(part->width, whole->width) << "cut at " << length;
    ASSERT_EQ(part->height, whole->height) << "cut at " << length;
    ASSERT_EQ(part->format, whole->format) << "cut at " << length;
  }
}

// The same prefixes as files on disk, through ReadImageFile: the file stream
// must meet the end of data as the memory stream does.
TEST_P(TruncatedFile, PrefixFilesDecodeAsTheSameBytesInMemory)
{
  TempDir dir;
  const fs::path path = dir / "cut";
  const std::vector<size_t> lengths = CutLengths(bytes.size());
  // Every eighth cut: enough to meet every part of the file, fewer files.
  for (size_t i = 0; i < lengths.size(); i += 8) {
    const std::string part = bytes.substr(0, lengths[i]);
    WriteFileBytes(path, part);
    const PixmapRef fromFile = ReadImageFile(path.string());
    const PixmapRef fromMemory = ReadBytes(part);
    ASSERT_EQ(fromFile == nullptr, fromMemory == nullptr) << "cut at " << lengths[i];
    if (fromFile) {
      ASSERT_TRUE(ImageOf(*fromFile) == ImageOf(*fromMemory)) << "cut at " << lengths[i];
    }
  }
}

// A medium that fails part-way gives nothing, or, when the failure lies past
// everything the decoder reads, exactly the whole image; the stream error
// never escapes the loader chain.
TEST_P(TruncatedFile, AMediumFailingAnywhereGivesNothingOrTheWholeImage)
{
  const Image expected = ImageOf(*whole);
  for (size_t failAt : CutLengths(bytes.size())) {
    PixmapRef part;
    ASSERT_NO_THROW(part = ReadBytes(bytes, static_cast<int64_t>(failAt))) << "failing at " << failAt;
    if (part) {
      ASSERT_TRUE(ImageOf(*part) == expected) << "failing at " << failAt;
    }
  }
}

std::string TestName(const testing::TestParamInfo<const char*>& info)
{
  std::string name = info.param;
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(RealFiles, TruncatedFile, testing::ValuesIn(FILES), TestName);

} // namespace
} // namespace test
