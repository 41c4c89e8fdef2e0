#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image_reader.h"
#include "image/pixmap_loader.h"
#include "tests/decoder_fixtures.h"
#include "tests/test_support.h"

namespace {

using test::Image;
using test::LoadBytes;

constexpr uint8_t TRUE_COLOUR = 2;
constexpr uint8_t TRUE_COLOUR_RLE = 10;
constexpr uint8_t TOP_DOWN = 0x20;

constexpr uint32_t A = 0xFF102030, B = 0xFF405060, C = 0xFF708090, D = 0xFFA0B0C0, E = 0xFFD0E0F0;

std::string Le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

std::string TgaHeader(uint8_t type, uint8_t bits, uint16_t width, uint16_t height, uint8_t descriptor = 0,
                      uint8_t idLength = 0, uint8_t colourMapType = 0)
{
  std::string h;
  h += static_cast<char>(idLength);
  h += static_cast<char>(colourMapType);
  h += static_cast<char>(type);
  h.append(5, '\0'); // colour-map first index, length and entry size
  h += Le16(0) + Le16(0) + Le16(width) + Le16(height);
  h += static_cast<char>(bits);
  h += static_cast<char>(descriptor);
  return h;
}

// A 24-bit pixel as stored: blue, green, red.
std::string Bgr(uint32_t argb)
{
  return {static_cast<char>(argb & 0xFF), static_cast<char>((argb >> 8) & 0xFF), static_cast<char>((argb >> 16) & 0xFF)};
}

std::string RunPacket(int count, uint32_t argb) { return static_cast<char>(0x80 | (count - 1)) + Bgr(argb); }

std::string RawPacket(const std::vector<uint32_t>& values)
{
  std::string packet(1, static_cast<char>(values.size() - 1));
  for (uint32_t v : values)
    packet += Bgr(v);
  return packet;
}

std::vector<uint32_t> Ramp(int count)
{
  std::vector<uint32_t> values;
  for (int i = 0; i < count; ++i)
    values.push_back(0xFF000000u | static_cast<uint32_t>(i * 0x010203));
  return values;
}

PixmapRef LoadTga(const std::string& bytes)
{
  TPixmapLoaderTGA loader;
  return LoadBytes(loader, bytes);
}

// Pixels top row first, left to right.
std::vector<uint32_t> PixelsOf(const PixmapRef& pixmap) { return test::ImageOf(*pixmap).argb; }

TEST(TgaLoader, StoredPixelValues)
{
  struct Case {
    uint8_t bits;
    std::string stored;
    int32_t format;
    uint32_t argb;
  };
  const Case cases[] = {
    // 15 bits: the top bit means nothing; 5-bit channels shifted left by 3.
    {15, Le16(0x7FFF), FORMAT_RGB888, 0xFFF8F8F8},
    {15, Le16(0xFFFF), FORMAT_RGB888, 0xFFF8F8F8},
    {15, Le16(0x7C00), FORMAT_RGB888, 0xFFF80000},
    // 16 bits: a set top bit makes the pixel transparent.
    {16, Le16(0x7FFF), FORMAT_RGBA8888, 0xFFF8F8F8},
    {16, Le16(0xFFFF), FORMAT_RGBA8888, 0x00F8F8F8},
    {16, Le16(0x7C00), FORMAT_RGBA8888, 0xFFF80000},
    {16, Le16(0x03E0), FORMAT_RGBA8888, 0xFF00F800},
    {16, Le16(0x801F), FORMAT_RGBA8888, 0x000000F8},
    {24, "\x10\x20\x30", FORMAT_RGB888, 0xFF302010},
    // 32 bits: the fourth byte is alpha as stored, 0 included.
    {32, std::string("\x10\x20\x30\x00", 4), FORMAT_RGBA8888, 0x00302010},
    {32, "\x10\x20\x30\x80", FORMAT_RGBA8888, 0x80302010},
  };
  for (const Case& c : cases) {
    // The same value stored plainly and as a run of one.
    for (const std::string& file : {TgaHeader(TRUE_COLOUR, c.bits, 1, 1) + c.stored,
                                    TgaHeader(TRUE_COLOUR_RLE, c.bits, 1, 1) + "\x80" + c.stored}) {
      SCOPED_TRACE(testing::Message() << int{c.bits} << " bits, type " << int{static_cast<uint8_t>(file[2])});
      const PixmapRef pixmap = LoadTga(file);
      ASSERT_TRUE(pixmap);
      EXPECT_EQ(pixmap->format, c.format);
      EXPECT_EQ(pixmap->ReadPixel(0, 0), c.argb);
    }
  }
}

TEST(TgaLoader, RunLengthPackets)
{
  struct Case {
    const char* name;
    uint16_t width;
    uint16_t height;
    std::string packets;
    std::vector<uint32_t> pixels; // top row first
  };
  const std::vector<uint32_t> ramp = Ramp(128);
  const Case cases[] = {
    {"0x80 is a run of 1", 1, 1, RunPacket(1, A), {A}},
    {"0xFF is a run of 128", 128, 1, RunPacket(128, A), std::vector<uint32_t>(128, A)},
    {"0x00 is a raw packet of 1", 1, 1, RawPacket({A}), {A}},
    {"0x7F is a raw packet of 128", 128, 1, RawPacket(ramp), ramp},
    {"packets ending with their rows", 2, 2, RunPacket(2, A) + RawPacket({B, C}), {A, A, B, C}},
    {"run crossing a row end", 3, 2, RunPacket(4, A) + RawPacket({B, C}), {A, A, A, A, B, C}},
    {"raw packet crossing a row end", 3, 2, RawPacket({A, B, C, D}) + RunPacket(2, E), {A, B, C, D, E, E}},
    {"run crossing two row ends", 2, 3, RunPacket(5, A) + RawPacket({B}), {A, A, A, A, A, B}},
    {"run past the last pixel", 2, 1, RunPacket(5, A), {A, A}},
    // Values past the last pixel are never read, so their absence is no error.
    {"raw packet past the last pixel", 2, 1, "\x03" + Bgr(A) + Bgr(B), {A, B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixmapRef pixmap = LoadTga(TgaHeader(TRUE_COLOUR_RLE, 24, c.width, c.height, TOP_DOWN) + c.packets);
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(PixelsOf(pixmap), c.pixels);
  }
}

TEST(TgaLoader, RowOrderFollowsTheDescriptor)
{
  // A 2 x 2 image whose stored pixels are A, B, C, D.
  const std::string plain = Bgr(A) + Bgr(B) + Bgr(C) + Bgr(D);
  const std::string packed = RawPacket({A, B, C}) + RunPacket(1, D);
  const std::vector<uint32_t> storedTopFirst = {A, B, C, D}, storedBottomFirst = {C, D, A, B};
  struct Case {
    uint8_t descriptor;
    std::vector<uint32_t> pixels; // top row first
  };
  const Case cases[] = {
    {0x00, storedBottomFirst},
    {0x08, storedBottomFirst}, // an alpha-bit count changes nothing
    {0x10, storedBottomFirst}, // right-to-left is not honoured
    {0x20, storedTopFirst},
    {0x28, storedTopFirst},
    {0x30, storedTopFirst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "descriptor " << int{c.descriptor});
    const PixmapRef plainPixmap = LoadTga(TgaHeader(TRUE_COLOUR, 24, 2, 2, c.descriptor) + plain);
    const PixmapRef packedPixmap = LoadTga(TgaHeader(TRUE_COLOUR_RLE, 24, 2, 2, c.descriptor) + packed);
    ASSERT_TRUE(plainPixmap && packedPixmap);
    EXPECT_EQ(PixelsOf(plainPixmap), c.pixels);
    EXPECT_EQ(PixelsOf(packedPixmap), c.pixels);
  }
}

TEST(TgaLoader, HeaderTest)
{
  // Zeros enough for any accepted header's pixels: were a header let through
  // that should not be, it would decode.
  const std::string zeros(4096 * 4, '\0');
  const std::string valid = TgaHeader(TRUE_COLOUR, 24, 1, 1);
  struct Case {
    const char* name;
    std::string header;
    bool accepted;
  };
  const Case cases[] = {
    {"24-bit", valid, true},
    {"15-bit", TgaHeader(TRUE_COLOUR, 15, 1, 1), true},
    {"16-bit", TgaHeader(TRUE_COLOUR, 16, 1, 1), true},
    {"32-bit run-length", TgaHeader(TRUE_COLOUR_RLE, 32, 1, 1), true},
    {"width 4096", TgaHeader(TRUE_COLOUR, 32, 4096, 1), true},
    {"height 4096", TgaHeader(TRUE_COLOUR, 32, 1, 4096), true},
    {"width 4097", TgaHeader(TRUE_COLOUR, 24, 4097, 1), false},
    {"width 0", TgaHeader(TRUE_COLOUR, 24, 0, 1), false},
    {"height 4097", TgaHeader(TRUE_COLOUR, 24, 1, 4097), false},
    {"height 0", TgaHeader(TRUE_COLOUR, 24, 1, 0), false},
    {"8-bit", TgaHeader(TRUE_COLOUR, 8, 1, 1), false},
    {"colour-mapped without a map", TgaHeader(1, 24, 1, 1), false},
    {"colour-mapped", TgaHeader(1, 8, 1, 1, 0, 0, 1), false},
    {"true colour with a map", TgaHeader(TRUE_COLOUR, 24, 1, 1, 0, 0, 1), false},
    {"no image data", TgaHeader(0, 24, 1, 1), false},
    {"grey", TgaHeader(3, 24, 1, 1), false},
    {"colour-mapped run-length", TgaHeader(9, 24, 1, 1), false},
    {"grey run-length", TgaHeader(11, 24, 1, 1), false},
    // Other formats' first two bytes over an otherwise valid header: the
    // first is taken as an image ID length, the second is no "no colour map".
    {"PNG", "\x89P" + valid.substr(2), false},
    {"JPEG", "\xFF\xD8" + valid.substr(2), false},
    {"BMP", "BM" + valid.substr(2), false},
    {"DOS/Windows executable", "MZ" + valid.substr(2), false},
    {"ELF executable", "\x7F" "E" + valid.substr(2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadTga(c.header + zeros) != nullptr, c.accepted);
  }
}

TEST(TgaLoader, DataEndingEarlyGivesNothing)
{
  TPixmapLoaderTGA loader;
  for (uint8_t type : {TRUE_COLOUR, TRUE_COLOUR_RLE}) {
    SCOPED_TRACE(testing::Message() << "type " << int{type});
    const std::string header = TgaHeader(type, 24, 1, 1);
    EXPECT_THROW(loader.LoadPixmap(std::make_shared<test::TMemoryStream>(header)), TStreamReadException);

    test::TempDir dir;
    test::WriteFileBytes(dir / "header.tga", header);
    EXPECT_FALSE(ReadImageFile((dir / "header.tga").string()));
  }
}

TEST(TgaLoader, SkipsTheImageId)
{
  const PixmapRef pixmap = LoadTga(TgaHeader(TRUE_COLOUR, 24, 1, 1, 0, 3) + "ID!" + Bgr(A));
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->ReadPixel(0, 0), A);
}

// Files written by other programs against their own decodes, pixel for pixel.
// Between them: both origins, plain and run-length rows, 24 and 32 bits,
// transparent pixels, and packets that run across row ends (image-rs).
TEST(TgaLoader, DecodesRealFilesLikeTheirReferences)
{
  const std::pair<const char*, const char*> files[] = {
    {"pillow/200x32_rgb_bl_raw.tga", "pillow/200x32_rgb.png"},
    {"pillow/200x32_rgb_tl_rle.tga", "pillow/200x32_rgb.png"},
    {"pillow/200x32_rgba_bl_rle.tga", "pillow/200x32_rgba.png"},
    {"pillow/200x32_rgba_tl_raw.tga", "pillow/200x32_rgba.png"},
    {"image-rs/top_left.tga", "image-rs/top_left.png"},
    {"image-rs/bottom_left.tga", "image-rs/bottom_left.png"},
    {"tinytga/chessboard_uncompressed.tga", "tinytga/chessboard_uncompressed.png"},
    {"tinytga/chessboard_rle.tga", "tinytga/chessboard_uncompressed.png"},
  };
  for (const auto& [tga, png] : files) {
    SCOPED_TRACE(tga);
    const PixmapRef pixmap = ReadImageFile(test::DataFile(std::string("tga/") + tga).string());
    ASSERT_TRUE(pixmap);
    EXPECT_TRUE(test::ImageOf(*pixmap) == test::DecodePng(test::DataFile(std::string("tga/") + png)));
  }
}

// The reference widens 5-bit channels by scaling (so its top five bits are
// the stored ones) and draws every pixel opaque; half of the stored pixels
// have the transparency bit set.
TEST(TgaLoader, DecodesARealSixteenBitFile)
{
  const PixmapRef pixmap = ReadImageFile(test::DataFile("tga/image-rs/b5-attrib.tga").string());
  ASSERT_TRUE(pixmap);
  const Image decoded = test::ImageOf(*pixmap);
  const Image reference = test::DecodePng(test::DataFile("tga/image-rs/b5-attrib.png"));
  ASSERT_EQ(decoded.width, reference.width);
  ASSERT_EQ(decoded.height, reference.height);
  int transparent = 0;
  for (size_t i = 0; i < decoded.argb.size(); ++i) {
    EXPECT_EQ(decoded.argb[i] & 0x00FFFFFF, reference.argb[i] & 0x00F8F8F8) << "pixel " << i;
    const uint32_t alpha = decoded.argb[i] >> 24;
    EXPECT_TRUE(alpha == 0 || alpha == 255);
    transparent += alpha == 0;
  }
  EXPECT_EQ(transparent, 8);
}

TEST(TgaLoader, CutOffFilesGiveNothingOrTheWholeImage)
{
  std::vector<std::string> files = {
    TgaHeader(TRUE_COLOUR, 16, 2, 2) + Le16(0x7FFF) + Le16(0xFFFF) + Le16(0x7C00) + Le16(0x001F),
    TgaHeader(TRUE_COLOUR_RLE, 24, 3, 2, 0, 2) + "id" + RawPacket({A, B, C, D}) + RunPacket(2, E),
    TgaHeader(TRUE_COLOUR_RLE, 24, 2, 1) + RunPacket(5, A),
  };
  for (const char* name : {"image-rs/b5-attrib.tga", "image-rs/top_left.tga", "tinytga/chessboard_rle.tga",
                           "tinytga/chessboard_uncompressed.tga"})
    files.push_back(test::ReadFileBytes(test::DataFile(std::string("tga/") + name)));
  TPixmapLoaderTGA loader;
  for (const std::string& file : files) {
    SCOPED_TRACE(testing::Message() << "file of " << file.size() << " bytes");
    test::ExpectPrefixesGiveNothingOrTheWhole(loader, file);
  }
}

} // namespace
