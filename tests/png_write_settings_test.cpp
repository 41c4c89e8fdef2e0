// The writer under every compression and thread count: the file is framed
// right, decodes (by libpng) to exactly the pixels written, and stays within
// a hair of libpng's own size.

#include "image/write/png_writer.h"

#include <gtest/gtest.h>

#include "tests/png_write_support.h"

namespace test {
namespace {

const PngCompression COMPRESSIONS[] = {PngCompression::FAST, PngCompression::DEFAULT, PngCompression::BEST};

std::string Write(const Pixmap& pixmap, PngWriteSettings settings)
{
  StringSink sink;
  EXPECT_TRUE(WritePng(pixmap, sink, settings));
  return sink.bytes;
}

// IHDR, IDAT chunks of 8192 bytes but the last, IEND; every CRC right.
void ExpectFraming(const std::string& file)
{
  ASSERT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
  const std::vector<Chunk> chunks = ReadChunks(file);
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks.front().type, "IHDR");
  EXPECT_EQ(chunks.back().type, "IEND");
  for (size_t i = 1; i + 1 < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].type, "IDAT");
    if (i + 2 < chunks.size()) {
      EXPECT_EQ(chunks[i].data.size(), 8192u);
    }
  }
  for (const Chunk& chunk : chunks)
    EXPECT_TRUE(chunk.crcMatches) << chunk.type;
}

struct Picture {
  const char* name;
  PixmapRef pixmap;
};

TEST(PngWriteSettings, EverySettingDecodesToThePixelsWritten)
{
  // How rows are split into ranges is tested in
  // deflate_range_driver_test.cpp; the sheet here is large enough for two
  // ranges on two threads or more.
  const Picture pictures[] = {
      {"gradient 47 x 33, RGBA", GradientPixmap(47, 33, FORMAT_RGBA8888)},
      {"gradient 47 x 33, BGR", GradientPixmap(47, 33, FORMAT_BGR888)},
      {"gradient 47 x 33, A8", GradientPixmap(47, 33, FORMAT_A8)},
      {"gradient 47 x 33, grey", GradientPixmap(47, 33, FORMAT_I8)},
      {"sheet 301 x 97, BGRA", SheetPixmap(301, 97, FORMAT_BGRA8888)},
      {"one row 20001 wide", SheetPixmap(20001, 1, FORMAT_RGB888)},
      {"one column", GradientPixmap(1, 301, FORMAT_RGBA8888)},
      {"sheet 2001 x 171, RGBA", SheetPixmap(2001, 171, FORMAT_RGBA8888)},
  };
  for (const Picture& picture : pictures) {
    const std::vector<uint32_t> expected = PixelsOf(*picture.pixmap);
    for (PngCompression compression : COMPRESSIONS) {
      for (int32_t threads : {1, 3}) {
        // A sheet whose PNGs are large steps down to cheaper settings, and
        // BEST chooses its filter on bands of rows.
        for (int64_t sheetPixels : {int64_t{0}, int64_t{1} << 30}) {
          if (compression == PngCompression::BEST && picture.pixmap->height > 100 && sheetPixels == 0)
            continue; // six times the work of DEFAULT: small pictures only
          SCOPED_TRACE(std::string(picture.name) + ", compression " + std::to_string(static_cast<int>(compression)) +
                       ", threads " + std::to_string(threads) + ", sheet bytes " + std::to_string(sheetPixels));
          const std::string file = Write(*picture.pixmap, {compression, threads, false, sheetPixels});
          ExpectFraming(file);
          int32_t width = 0, height = 0;
          const std::vector<uint32_t> decoded = DecodeWithLibpng(file, width, height);
          EXPECT_EQ(width, picture.pixmap->width);
          EXPECT_EQ(height, picture.pixmap->height);
          EXPECT_TRUE(decoded == expected);
        }
      }
    }
  }
}

TEST(PngWriteSettings, DefaultStaysWithinATenthOfAPercentOfLibpng)
{
  const PixmapRef sheet = SheetPixmap(2001, 331, FORMAT_RGBA8888, 3);
  const auto libpng = static_cast<double>(EncodeWithLibpng(*sheet).size());
  // Each seam between ranges costs some 50 bytes (a flush and fresh code
  // tables): on this 140 kB result, two ranges stay within the tenth.
  for (int32_t threads : {1, 2}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    EXPECT_NEAR(static_cast<double>(Write(*sheet, {PngCompression::DEFAULT, threads}).size()), libpng, 0.001 * libpng);
  }
}

// A sheet of flat colour past the size that is split into ranges
// compresses to a few kilobytes, where each seam would be more than a
// thousandth: it is written as one range, libpng's own bytes.
TEST(PngWriteSettings, ASmallFileIsNotSplitIntoRanges)
{
  const PixmapRef flat = GradientPixmap(1024, 600, FORMAT_RGBA8888);
  for (int32_t y = 0; y < flat->height; ++y)
    std::fill_n(flat->PixelPtr(0, y), 4 * flat->width / 2, uint8_t{0x40});
  EXPECT_EQ(Write(*flat, {PngCompression::DEFAULT, 2}), EncodeWithLibpng(*flat));
}

TEST(PngWriteSettings, BestIsNeverLargerThanDefault)
{
  const Picture pictures[] = {
      {"sheet 301 x 97, RGBA", SheetPixmap(301, 97, FORMAT_RGBA8888, 11)},
      {"sheet 257 x 61, RGB", SheetPixmap(257, 61, FORMAT_RGB888, 12)},
      {"gradient 47 x 33, grey", GradientPixmap(47, 33, FORMAT_I8)},
  };
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.name);
    EXPECT_LE(Write(*picture.pixmap, {PngCompression::BEST, 2}).size(),
              Write(*picture.pixmap, {PngCompression::DEFAULT, 2}).size());
    // In a sheet past the effort budget BEST tries less, DEFAULT's own
    // stream first.
    for (int64_t sheetPixels : {int64_t{20'000'000}, int64_t{1} << 30}) {
      SCOPED_TRACE("sheet pixels " + std::to_string(sheetPixels));
      EXPECT_LE(Write(*picture.pixmap, {PngCompression::BEST, 2, false, sheetPixels}).size(),
                Write(*picture.pixmap, {PngCompression::DEFAULT, 2, false, sheetPixels}).size());
    }
  }
}

TEST(PngWriteSettings, EmptyImagesGiveFalseAndWriteNothing)
{
  const PixmapRef empties[] = {Pixmap::Create(0, 0, FORMAT_RGBA8888, 4), Pixmap::Create(0, 5, FORMAT_RGB888, 4),
                               Pixmap::Create(5, 0, FORMAT_I8, 4)};
  for (const PixmapRef& empty : empties) {
    ASSERT_TRUE(empty);
    for (PngCompression compression : COMPRESSIONS) {
      StringSink sink;
      EXPECT_FALSE(WritePng(*empty, sink, {compression, 2}));
      EXPECT_EQ(sink.bytes, "");
    }
  }
}

TEST(PngWriteSettings, AStreamThatTakesNothingRaisesTheWriteError)
{
  class FullStream : public IoStream {
    int32_t Write(const void*, int32_t) override { return 0; }
  };
  FullStream full;
  for (PngCompression compression : COMPRESSIONS)
    EXPECT_THROW(WritePng(*GradientPixmap(47, 33, FORMAT_RGBA8888), full, {compression, 2}), StreamWriteException);
}

} // namespace
} // namespace test
