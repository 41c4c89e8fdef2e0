// The quick path for plain 8-bit RGB and RGBA files: every filter type,
// odd widths and both layouts come out as an independent reading of the file
// gives them; anything unusual it leaves alone, and libpng's answer stands.

#include "image/read/png_direct.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "image/read/pixmap_loader.h"
#include "tests/decoder_harness.h"
#include "tests/fixture_bytes.h"
#include "tests/png_reference.h"
#include "tests/test_support.h"

namespace test {
namespace {

const std::string SIGNATURE("\x89PNG\r\n\x1A\n", 8);

// The two zeros between colour type and interlace are the compression and filter methods, the only
// values PNG defines for them.
std::string Header(uint32_t width, uint32_t height, uint8_t colourType, uint8_t depth = 8, uint8_t interlace = 0)
{
  return PngChunk("IHDR", Be32(width) + Be32(height) + std::string{static_cast<char>(depth),
                                                                   static_cast<char>(colourType), 0, 0,
                                                                   static_cast<char>(interlace)});
}

std::string Deflate(const std::string& bytes)
{
  // compressBound gives the largest size the result can have. compress2 then sets size to the
  // bytes really used, and the string is cut to that.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uLong>(bytes.size()), 9);
  out.resize(size);
  return out;
}

// Rows of noise, each with the filter type its row number picks in turn.
std::string FilteredRows(uint32_t width, uint32_t height, int channels)
{
  std::string rows;
  // The seed depends on the size alone, so equal arguments give equal rows. The tests below rely
  // on this to rebuild the data of a plain file and damage it.
  uint32_t state = width * 31 + height;
  for (uint32_t y = 0; y < height; ++y) {
    // Types 0 to 4 take turns, so five rows are enough to meet them all. The noise after this byte
    // is taken as already filtered, so the pixels are known only once the filters are undone.
    rows += static_cast<char>(y % 5);
    for (uint32_t i = 0; i < width * static_cast<uint32_t>(channels); ++i) {
      state = state * 1664525 + 1013904223;
      // The top byte is used because the low bits of such a generator repeat after few steps.
      rows += static_cast<char>(state >> 24);
    }
  }
  return rows;
}

// Colour type 6 is RGBA and 2 is RGB. The text in between goes after the header and before the
// image data, where ancillary chunks may stand.
std::string PlainFile(uint32_t width, uint32_t height, uint8_t colourType, const std::string& between = {})
{
  const int channels = colourType == 6 ? 4 : 3;
  return SIGNATURE + Header(width, height, colourType) + between +
         PngChunk("IDAT", Deflate(FilteredRows(width, height, channels))) + PngChunk("IEND", "");
}

// The decoder expects a stream already past the signature, so the file must hold at least those 8
// bytes. A null result means that it left the file alone.
PixmapRef Direct(const std::string& file, bool rgbAsRgba)
{
  const std::shared_ptr<IoStream> stream = MemoryStream::Create(file);
  stream->Seek(static_cast<int64_t>(SIGNATURE.size()));
  return DecodePngDirect(*stream, rgbAsRgba);
}

void ExpectReference(const PixmapRef& pixmap, const std::string& file)
{
  ASSERT_NE(pixmap, nullptr);
  const PngReference expected = ReadPngReference(file);
  ASSERT_EQ(pixmap->width, expected.width);
  ASSERT_EQ(pixmap->height, expected.height);
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      ASSERT_EQ(pixmap->ReadPixel(x, y), expected.at(x, y)) << "pixel " << x << "," << y;
}

// At width 1 no byte has a left neighbour, which the filters must take as zero. Eleven rows run
// through the five filter types twice and begin a third round.
TEST(PngDirect, ReadsEveryFilterAndLayoutAsAnIndependentReadingDoes)
{
  for (const uint8_t colourType : {uint8_t{2}, uint8_t{6}}) {
    for (const uint32_t width : {1u, 5u, 7u, 64u}) {
      for (const bool rgbAsRgba : {false, true}) {
        SCOPED_TRACE("colour type " + std::to_string(colourType) + ", width " + std::to_string(width) +
                     (rgbAsRgba ? ", RGB as RGBA" : ""));
        // An empty ancillary chunk before the data changes nothing.
        for (const std::string& between : {std::string(), PngChunk("zzZz", "")}) {
          const std::string file = PlainFile(width, 11, colourType, between);
          const PixmapRef pixmap = Direct(file, rgbAsRgba);
          ExpectReference(pixmap, file);
          // A failed ASSERT inside ExpectReference leaves only that function, so null must be
          // ruled out again before the format is read.
          ASSERT_NE(pixmap, nullptr);
          // RGBA files stay RGBA either way. The flag matters only for RGB files, which otherwise
          // keep three bytes a pixel.
          EXPECT_EQ(pixmap->format, colourType == 6 || rgbAsRgba ? FORMAT_RGBA8888 : FORMAT_RGB888);
        }
      }
    }
  }
}

// Each file goes to both readers: the quick path must decline it, and the loader must then either
// match the reference or refuse it too.
TEST(PngDirect, LeavesWhatIsUnusualToLibpng)
{
  const std::string plain = PlainFile(9, 6, 2);
  // The type follows a 4-byte length, so the chunk begins 4 bytes before its name.
  const size_t idat = plain.find("IDAT") - 4;
  // The end chunk has no data, so it is 12 bytes: length, type and CRC.
  const size_t iend = plain.size() - 12;
  const std::string rows = FilteredRows(9, 6, 3);
  std::string badFilter = rows;
  // The first byte of the rows is the filter type of row 0, and PNG defines none above 4.
  badFilter[0] = 5;
  std::string badAdler = Deflate(rows);
  // A zlib stream ends with its Adler-32 sum, so this spoils the sum while the compressed data
  // stays good.
  badAdler.back() ^= 1;
  const std::string compressed = Deflate(rows);
  const std::string start = SIGNATURE + Header(9, 6, 2);
  // For the wrong CRC, the tEXt chunk is 4 + 4 + 7 + 4 = 19 bytes, so position 18 is the last byte
  // of its CRC.
  struct Case {
    const char* name;
    std::string file;
    bool libpngReads; // and gives what the reference does
  } cases[] = {
      {"a transparency chunk", PlainFile(9, 6, 2, PngChunk("tRNS", std::string(6, '\0'))), true},
      {"a suggested palette", PlainFile(9, 6, 2, PngChunk("PLTE", std::string(9, '\x40'))), true},
      {"16-bit samples", ReadFileBytes(DataFile("png/basn2c16.png")), true},
      {"a wrong CRC in an ancillary chunk",
       PlainFile(9, 6, 2, PngChunk("tEXt", std::string("Title\0x", 7)).replace(18, 1, "\xFF")), true},
      {"an ancillary chunk of more than 1 MiB", PlainFile(9, 6, 2, PngChunk("zzZz", std::string(1 << 21, 'z'))),
       true},
      {"image data in two runs",
       start + PngChunk("IDAT", compressed.substr(0, 20)) + PngChunk("tEXt", std::string("a\0b", 3)) +
           PngChunk("IDAT", compressed.substr(20)) + PngChunk("IEND", ""),
       false},
      {"a wrong Adler-32 sum", start + PngChunk("IDAT", badAdler) + PngChunk("IEND", ""), false},
      {"data after the zlib stream", start + PngChunk("IDAT", compressed + "\x03\x00") + PngChunk("IEND", ""), true},
      {"a filter type PNG does not have", start + PngChunk("IDAT", Deflate(badFilter)) + PngChunk("IEND", ""), false},
      {"no end chunk", plain.substr(0, iend), false},
      {"a data chunk longer than the file", plain.substr(0, idat) + Be32(1000) + "IDAT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Direct(c.file, true), nullptr);
    PixmapLoaderPNG loader(true);
    const PixmapRef pixmap = loader.LoadPixmap(MemoryStream::Create(c.file));
    if (c.libpngReads)
      ExpectReference(pixmap, c.file);
    else
      EXPECT_EQ(pixmap, nullptr);
  }
}

// The lengths run from the bare signature, below which Direct could not skip it, to one byte short
// of the file, so cuts inside lengths, types, data and CRCs are all met.
TEST(PngDirect, AFileCutShortAnywhereIsLeftToLibpngWithoutRaising)
{
  const std::string file = PlainFile(5, 4, 6, PngChunk("tEXt", std::string("a\0b", 3)));
  for (size_t size = SIGNATURE.size(); size < file.size(); ++size) {
    SCOPED_TRACE(std::to_string(size) + " of " + std::to_string(file.size()) + " bytes");
    PixmapRef pixmap;
    EXPECT_NO_THROW(pixmap = Direct(file.substr(0, size), true));
    EXPECT_EQ(pixmap, nullptr);
  }
  // The uncut file must be read, which shows that the cut, and not the tEXt chunk, made the others
  // fail.
  ExpectReference(Direct(file, true), file);
}

} // namespace
} // namespace test
