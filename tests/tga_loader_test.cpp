/*
 * Tests the TGA loader on small files built in memory byte by byte, then on stored sample files
 * compared with PNG references or with each other. The string builders make headers, colour-map
 * entries and packets, and the tests join them in file order: header, image ID, colour map,
 * pixels. Decoded pixels are compared as 0xAARRGGBB values with the top row first, so files stored
 * bottom row first need their expected rows swapped. The built files mostly go straight to the
 * loader, while the sample files are mostly read through ReadImageFile.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/read/image_reader.h"
#include "image/read/pixmap_loader.h"
#include "tests/decoder_fixtures.h"
#include "tests/fixture_bytes.h"
#include "tests/test_support.h"

namespace {

using namespace std::string_literals;
using test::Image;
using test::LoadBytes;

// Image types, stored in byte 2 of the header. Each run-length type is its plain type plus 8.
constexpr uint8_t MAPPED = 1;
constexpr uint8_t TRUE_COLOUR = 2;
constexpr uint8_t GREY = 3;
constexpr uint8_t MAPPED_RLE = 9;
constexpr uint8_t TRUE_COLOUR_RLE = 10;
constexpr uint8_t GREY_RLE = 11;
// Bit 5 of the descriptor: the first stored row is the top one. Without it the rows run from the
// bottom up.
constexpr uint8_t TOP_DOWN = 0x20;

// All fifteen colour bytes differ, so a swapped channel shows as clearly as a misplaced pixel.
// Alpha is 0xFF because a 24-bit pixel stores none and decodes as opaque.
constexpr uint32_t A = 0xFF102030, B = 0xFF405060, C = 0xFF708090, D = 0xFFA0B0C0, E = 0xFFD0E0F0;

using test::Le16;

// Gives 18 bytes. Tests that patch a header rely on the offsets: 0 ID length, 1 colour-map type, 2
// image type, 3 to 7 colour-map fields, 8 to 15 origin and size, 16 pixel depth, 17 descriptor.
std::string TgaHeader(uint8_t type, uint8_t bits, uint16_t width, uint16_t height, uint8_t descriptor = 0,
                      uint8_t idLength = 0, uint8_t colourMapType = 0)
{
  std::string h;
  h += static_cast<char>(idLength);
  h += static_cast<char>(colourMapType);
  h += static_cast<char>(type);
  h.append(5, '\0'); // colour-map first index, length and entry size
  // The two leading zeros are the x and y origin, which come before the size.
  h += Le16(0) + Le16(0) + Le16(width) + Le16(height);
  h += static_cast<char>(bits);
  h += static_cast<char>(descriptor);
  return h;
}

// A colour-mapped header: 8-bit indices into length entries of entryBits
// each, the first of them for index first.
std::string MappedHeader(uint8_t type, uint16_t first, uint16_t length, uint8_t entryBits, uint16_t width,
                         uint16_t height, uint8_t descriptor = 0)
{
  std::string h = TgaHeader(type, 8, width, height, descriptor, 0, 1);
  // Swaps the five zero bytes at offsets 3 to 7 for 2 + 2 + 1 bytes of colour-map fields, so the
  // length stays 18 and the later offsets do not move.
  return h.substr(0, 3) + Le16(first) + Le16(length) + static_cast<char>(entryBits) + h.substr(8);
}

// A 24-bit pixel as stored: blue, green, red.
std::string Bgr(uint32_t argb)
{
  // The brace list gives exactly three chars, so a zero channel stays in the string as a byte.
  // Alpha is dropped: A becomes 30 20 10.
  return {static_cast<char>(argb & 0xFF), static_cast<char>((argb >> 8) & 0xFF), static_cast<char>((argb >> 16) & 0xFF)};
}

// The low seven bits hold the count less one, so count must be 1 to 128: 5 gives 0x84. A count of
// 129 would wrap round to 0x80, a run of one.
std::string RunPacket(int count, uint32_t argb) { return static_cast<char>(0x80 | (count - 1)) + Bgr(argb); }

std::string RawPacket(const std::vector<uint32_t>& values)
{
  // A clear top bit marks a raw packet, so four values give 0x03. The list must hold 1 to 128
  // values; an empty one would give 0xFF, the header of a run of 128.
  std::string packet(1, static_cast<char>(values.size() - 1));
  for (uint32_t v : values)
    packet += Bgr(v);
  return packet;
}

std::vector<uint32_t> Ramp(int count)
{
  // Multiples of one constant, so no two pixels are alike and a lost or repeated value shows. Blue
  // carries into green from index 86 on (3 x 86 = 258), but index 127 gives only 0x7FFF7D, so
  // alpha stays untouched.
  std::vector<uint32_t> values;
  for (int i = 0; i < count; ++i)
    values.push_back(0xFF000000u | static_cast<uint32_t>(i * 0x010203));
  return values;
}

// Makes a new loader for each call, so no case can depend on the one before. The result is null
// when the header is refused.
PixmapRef LoadTga(const std::string& bytes)
{
  PixmapLoaderTGA loader;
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
  // In 15 and 16 bits red is on top, then green, then blue: 0x7C00 is red 31, and 31 << 3 = 0xF8.
  // The case with a zero alpha byte passes its length, because a string made from a bare literal
  // would end at that zero.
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
      // Byte 2 of the file is the image type, which tells in a failure message whether the plain
      // or the run-length form went wrong.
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
  // Packets may ignore row ends: a run of 4 in a 3 wide image fills the first row and one pixel of
  // the second. What a packet holds beyond the last pixel is dropped, so a run of 5 fills a 2 x 1
  // image. The last case has a header promising four values with only two behind it.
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
    // With TOP_DOWN the expected pixels read in the order they are stored, which keeps row order
    // out of this test.
    const PixmapRef pixmap = LoadTga(TgaHeader(TRUE_COLOUR_RLE, 24, c.width, c.height, TOP_DOWN) + c.packets);
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(PixelsOf(pixmap), c.pixels);
  }
}

TEST(TgaLoader, RowOrderFollowsTheDescriptor)
{
  // A 2 x 2 image whose stored pixels are A, B, C, D.
  const std::string plain = Bgr(A) + Bgr(B) + Bgr(C) + Bgr(D);
  // The raw packet of three spans both rows, so flipping and mirroring must also work when a
  // packet does not end with its row.
  const std::string packed = RawPacket({A, B, C}) + RunPacket(1, D);
  const std::vector<uint32_t> storedTopFirst = {A, B, C, D}, storedBottomFirst = {C, D, A, B};
  // For bottom first and mirrored, the stored row A, B is the lower one and reads B, A, while C, D
  // is the upper one and reads D, C, giving D, C, B, A.
  const std::vector<uint32_t> mirroredTopFirst = {B, A, D, C}, mirroredBottomFirst = {D, C, B, A};
  struct Case {
    uint8_t descriptor;
    std::vector<uint32_t> pixels; // top row first
  };
  const Case cases[] = {
    {0x00, storedBottomFirst},
    {0x08, storedBottomFirst}, // an alpha-bit count changes nothing
    {0x10, mirroredBottomFirst}, // bit 4: each row stored right to left
    {0x20, storedTopFirst},
    {0x28, storedTopFirst},
    {0x30, mirroredTopFirst},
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

TEST(TgaLoader, ColourMappedAndGreyPixels)
{
  const uint32_t BLACK = 0xFF000000;
  // 300 entries of 3 bytes, of which 8-bit indices reach only 0 to 255. The loader must still pass
  // all 900 bytes to find the pixel indices behind them. Only entry 1 is B, so indices 1 and 255
  // give B and A.
  std::string longMap;
  for (int i = 0; i < 300; ++i)
    longMap += Bgr(i == 1 ? B : A);
  struct Case {
    const char* name;
    std::string header;
    std::string data; // colour map, then pixels
    int32_t format;
    std::vector<uint32_t> pixels;
  };
  // The s suffix keeps zero bytes inside a literal, where a plain one would be cut short. Index
  // 0x2C is 44, which is 300 - 256, so a first index of 300 narrowed to 8 bits would wrongly match
  // it. In the run-length index case 0x83 repeats index 1 four times and 0x01 brings two raw
  // indices, 0 and 1; stored bottom row first, that puts B, A, B on top.
  const Case cases[] = {
    {"24-bit entries", MappedHeader(MAPPED, 0, 2, 24, 3, 1, TOP_DOWN), Bgr(A) + Bgr(B) + "\x01\x00\x01"s,
     FORMAT_RGB888, {B, A, B}},
    {"32-bit entries keep their alpha", MappedHeader(MAPPED, 0, 2, 32, 2, 1, TOP_DOWN),
     "\x10\x20\x30\x00\x40\x50\x60\x80\x00\x01"s, FORMAT_RGBA8888, {0x00302010, 0x80605040}},
    {"16-bit entries: the top bit makes them transparent", MappedHeader(MAPPED, 0, 2, 16, 2, 1, TOP_DOWN),
     Le16(0x7C00) + Le16(0x801F) + "\x00\x01"s, FORMAT_RGBA8888, {0xFFF80000, 0x000000F8}},
    {"15-bit entries", MappedHeader(MAPPED, 0, 1, 15, 1, 1, TOP_DOWN), Le16(0xFFFF) + std::string(1, '\0'),
     FORMAT_RGB888, {0xFFF8F8F8}},
    {"first entry for index 2: indices outside the map are black", MappedHeader(MAPPED, 2, 2, 24, 4, 1, TOP_DOWN),
     Bgr(A) + Bgr(B) + "\x02\x03\x01\x04", FORMAT_RGB888, {A, B, BLACK, BLACK}},
    {"first entry past every index", MappedHeader(MAPPED, 300, 1, 24, 1, 1, TOP_DOWN), Bgr(A) + "\x2C",
     FORMAT_RGB888, {BLACK}},
    {"entries no index reaches are skipped", MappedHeader(MAPPED, 0, 300, 24, 2, 1, TOP_DOWN),
     longMap + "\x01\xFF", FORMAT_RGB888, {B, A}},
    {"run-length indices", MappedHeader(MAPPED_RLE, 0, 2, 24, 3, 2), Bgr(A) + Bgr(B) + "\x83\x01\x01\x00\x01"s,
     FORMAT_RGB888, {B, A, B, B, B, B}},
    {"grey", TgaHeader(GREY, 8, 3, 1, TOP_DOWN), "\x00\x80\xFF"s, FORMAT_I8, {BLACK, 0xFF808080, 0xFFFFFFFF}},
    {"run-length grey", TgaHeader(GREY_RLE, 8, 2, 2), "\x81\x10\x01\x20\x30", FORMAT_I8,
     {0xFF202020, 0xFF303030, 0xFF101010, 0xFF101010}},
    {"grey with an unused colour map", MappedHeader(GREY, 0, 1, 24, 1, 1),
     Bgr(A) + "\x40", FORMAT_I8, {0xFF404040}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixmapRef pixmap = LoadTga(c.header + c.data);
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(pixmap->format, c.format);
    EXPECT_EQ(PixelsOf(pixmap), c.pixels);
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
  // MappedHeader fixes the colour-map type at 1 and the depth at 8, so some cases overwrite offset
  // 1 or 16 afterwards. The ELF literal is split because E is a hex digit and would otherwise join
  // the \x7F escape.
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
    {"8-bit grey", TgaHeader(GREY, 8, 1, 1), true},
    {"8-bit grey run-length", TgaHeader(GREY_RLE, 8, 1, 1), true},
    {"16-bit grey", TgaHeader(GREY, 16, 1, 1), false},
    {"8-bit indices, 24-bit map", MappedHeader(MAPPED, 0, 1, 24, 1, 1), true},
    {"8-bit indices, 15-bit map, run-length", MappedHeader(MAPPED_RLE, 0, 1, 15, 1, 1), true},
    {"8-bit indices, no colour-map type", MappedHeader(MAPPED, 0, 1, 24, 1, 1).replace(1, 1, 1, '\0'), false},
    {"8-bit indices, empty map", MappedHeader(MAPPED, 0, 0, 24, 1, 1), false},
    {"8-bit indices, 8-bit map entries", MappedHeader(MAPPED, 0, 1, 8, 1, 1), false},
    {"16-bit indices", MappedHeader(MAPPED, 0, 1, 24, 1, 1).replace(16, 1, 1, '\x10'), false},
    {"true colour with an unused map", MappedHeader(TRUE_COLOUR, 0, 1, 24, 1, 1).replace(16, 1, 1, '\x18'), true},
    {"colour-map type 2", TgaHeader(TRUE_COLOUR, 24, 1, 1, 0, 0, 2), false},
    {"type 17", TgaHeader(17, 8, 1, 1), false},
    // Other formats' first two bytes over an otherwise valid header: the
    // first is taken as an image ID length, the second is no "no colour map".
    {"PNG", "\x89P" + valid.substr(2), false},
    {"JPEG", "\xFF\xD8" + valid.substr(2), false},
    {"BMP", "BM" + valid.substr(2), false},
    {"DOS/Windows executable", "MZ" + valid.substr(2), false},
    {"GIF", "GI" + valid.substr(2), false},
    {"WebP", "RI" + valid.substr(2), false},
    {"ELF executable", "\x7F" "E" + valid.substr(2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadTga(c.header + zeros) != nullptr, c.accepted);
  }
}

TEST(TgaLoader, DataEndingEarlyGivesNothing)
{
  PixmapLoaderTGA loader;
  for (uint8_t type : {TRUE_COLOUR, TRUE_COLOUR_RLE}) {
    SCOPED_TRACE(testing::Message() << "type " << int{type});
    const std::string header = TgaHeader(type, 24, 1, 1);
    // The header is valid, so the failure comes only when the first pixel is read. Called
    // directly, the loader lets the stream's exception through.
    EXPECT_THROW(loader.LoadPixmap(std::make_shared<test::MemoryStream>(header)), StreamReadException);

    // ReadImageFile turns the same failure into a null result.
    test::TempDir dir;
    test::WriteFileBytes(dir / "header.tga", header);
    EXPECT_FALSE(ReadImageFile((dir / "header.tga").string()));
  }
}

TEST(TgaLoader, SkipsTheImageId)
{
  // The three ID bytes lie between header and pixels. Were they not skipped, they would be read as
  // the pixel 0xFF214449.
  const PixmapRef pixmap = LoadTga(TgaHeader(TRUE_COLOUR, 24, 1, 1, 0, 3) + "ID!" + Bgr(A));
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->ReadPixel(0, 0), A);
}

// Files written by other programs against their own decodes, pixel for pixel.
// Between them: both origins, plain and run-length rows, 24 and 32 bits,
// transparent pixels, and packets that run across row ends (image-rs).
TEST(TgaLoader, DecodesRealFilesLikeTheirReferences)
{
  // Some references serve several files, so different origins and plain and run-length storage
  // must decode to the same pixels.
  const std::pair<const char*, const char*> files[] = {
    {"pillow/200x32_rgb_bl_raw.tga", "pillow/200x32_rgb.png"},
    {"pillow/200x32_rgb_tl_rle.tga", "pillow/200x32_rgb.png"},
    {"pillow/200x32_rgba_bl_rle.tga", "pillow/200x32_rgba.png"},
    {"pillow/200x32_rgba_tl_raw.tga", "pillow/200x32_rgba.png"},
    {"image-rs/top_left.tga", "image-rs/top_left.png"},
    {"image-rs/bottom_left.tga", "image-rs/bottom_left.png"},
    {"tinytga/chessboard_uncompressed.tga", "tinytga/chessboard_uncompressed.png"},
    {"tinytga/chessboard_rle.tga", "tinytga/chessboard_uncompressed.png"},
    {"image-rs/top_right.tga", "image-rs/top_right.png"},
    {"image-rs/bottom_right.tga", "image-rs/bottom_right.png"},
    {"image-rs/cmap_offset.tga", "image-rs/cmap_offset.png"},
    {"pillow/200x32_p_bl_raw.tga", "pillow/200x32_p.png"},
    {"pillow/200x32_p_tl_rle.tga", "pillow/200x32_p.png"},
    {"pillow/200x32_l_bl_rle.tga", "pillow/200x32_l.png"},
    {"pillow/200x32_l_tl_raw.tga", "pillow/200x32_l.png"},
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
  // The loop below indexes the reference by the decoded pixel count, so a size mismatch has to
  // stop the test first.
  ASSERT_EQ(decoded.width, reference.width);
  ASSERT_EQ(decoded.height, reference.height);
  int transparent = 0;
  for (size_t i = 0; i < decoded.argb.size(); ++i) {
    // The loader shifts, the reference scales: a stored 17 is 0x88 here and about 0x8C there, and
    // the mask brings both to 0x88. Alpha is left out because the reference is opaque throughout.
    EXPECT_EQ(decoded.argb[i] & 0x00FFFFFF, reference.argb[i] & 0x00F8F8F8) << "pixel " << i;
    const uint32_t alpha = decoded.argb[i] >> 24;
    EXPECT_TRUE(alpha == 0 || alpha == 255);
    transparent += alpha == 0;
  }
  EXPECT_EQ(transparent, 8);
}

// One 9 x 5 picture stored as every image type: the colour-mapped files give
// the pixels of the true-colour one with entries of the same depth.
TEST(TgaLoader, RealFilesStoringOnePictureDecodeAlike)
{
  const std::vector<std::vector<const char*>> groups = {
    {"tinytga/type2_16bpp_bl.tga", "tinytga/type1_16bpp_bl.tga", "tinytga/type9_16bpp_tl.tga"},
    {"tinytga/type2_24bpp_bl.tga", "tinytga/type1_24bpp_tl.tga", "tinytga/type9_24bpp_bl.tga"},
    {"tinytga/type3_bl.tga", "tinytga/type11_tl.tga"},
  };
  for (const auto& group : groups) {
    const PixmapRef first = ReadImageFile(test::DataFile(std::string("tga/") + group[0]).string());
    ASSERT_TRUE(first) << group[0];
    // Includes the group's first file, which is therefore decoded twice and must match itself.
    for (const char* name : group) {
      SCOPED_TRACE(name);
      const PixmapRef other = ReadImageFile(test::DataFile(std::string("tga/") + name).string());
      ASSERT_TRUE(other);
      EXPECT_EQ(other->format, first->format);
      EXPECT_TRUE(test::ImageOf(*other) == test::ImageOf(*first));
    }
  }
  // 15-bit map entries, and 16-bit pixels beside an unused map. Their
  // references scale 5-bit channels; the top five bits are ours.
  for (const char* name : {"b5-cmap", "b5-unused-cmap"}) {
    SCOPED_TRACE(name);
    const PixmapRef pixmap = ReadImageFile(test::DataFile(std::string("tga/image-rs/") + name + ".tga").string());
    ASSERT_TRUE(pixmap);
    Image reference = test::DecodePng(test::DataFile(std::string("tga/image-rs/") + name + ".png"));
    // Clears the low three bits of each colour channel but keeps alpha, so here transparency must
    // match the reference as well.
    for (uint32_t& pixel : reference.argb)
      pixel &= 0xFFF8F8F8;
    EXPECT_TRUE(test::ImageOf(*pixmap) == reference);
  }
}

TEST(TgaLoader, CutOffFilesGiveNothingOrTheWholeImage)
{
  // Between them: plain 16-bit pixels; an image ID with a raw packet across a row end; a run
  // longer than the image; and a 32-bit colour map starting at index 1, whose final run of index 0
  // falls outside the map.
  std::vector<std::string> files = {
    TgaHeader(TRUE_COLOUR, 16, 2, 2) + Le16(0x7FFF) + Le16(0xFFFF) + Le16(0x7C00) + Le16(0x001F),
    TgaHeader(TRUE_COLOUR_RLE, 24, 3, 2, 0, 2) + "id" + RawPacket({A, B, C, D}) + RunPacket(2, E),
    TgaHeader(TRUE_COLOUR_RLE, 24, 2, 1) + RunPacket(5, A),
    MappedHeader(MAPPED_RLE, 1, 3, 32, 3, 2, 0x10) + Bgr(A) + '\xFF' + Bgr(B) + '\x80' + Bgr(C) + '\0' +
      "\x02\x01\x02\x03\x82\x00"s,
  };
  for (const char* name : {"image-rs/b5-attrib.tga", "image-rs/top_left.tga", "tinytga/chessboard_rle.tga",
                           "tinytga/chessboard_uncompressed.tga", "image-rs/cmap_offset.tga", "tinytga/type11_tl.tga",
                           "image-rs/top_right.tga"})
    files.push_back(test::ReadFileBytes(test::DataFile(std::string("tga/") + name)));
  // One loader serves all files and their cut-off forms, so a decode that stopped early must not
  // affect the next.
  PixmapLoaderTGA loader;
  for (const std::string& file : files) {
    SCOPED_TRACE(testing::Message() << "file of " << file.size() << " bytes");
    test::ExpectPrefixesGiveNothingOrTheWhole(loader, file);
  }
}

} // namespace
