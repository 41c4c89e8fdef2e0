/*
 * Builds BMP files byte by byte, loads them from memory and compares format, size and pixels with
 * values worked out by hand; stored sample files are then checked against each other. A Bmp value
 * describes the parts, File turns it into bytes, LoadBmp hands them to the loader and
 * ExpectDecodes compares the result. Files that must be refused are expected to give an empty
 * pixmap, except an image past the pixel limit, which throws. The tests share only constants and
 * helpers, so they can run in any order.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/read/image_reader.h"
#include "image/image_size.h"
#include "image/read/pixmap_loader.h"
#include "tests/decoder_fixtures.h"
#include "tests/fixture_bytes.h"
#include "tests/test_support.h"

namespace {

using namespace std::string_literals;
using test::Image;

// Opaque colours whose red, green and blue all differ, so swapped channels or pixels cannot pass
// unnoticed.
constexpr uint32_t A = 0xFF102030, B = 0xFF405060, C = 0xFF708090, D = 0xFFA0B0C0;
constexpr uint32_t BLACK = 0xFF000000;

// Values of the header's compression field, which the loader has to match against the bit depth:
// RLE8 goes with 8 bits, RLE4 with 4, BITFIELDS with 16 or 32.
constexpr int32_t RLE8 = 1;
constexpr int32_t RLE4 = 2;
constexpr int32_t BITFIELDS = 3;
// Red, green and blue masks that describe the same byte order as a 32-bit file without masks.
const std::vector<uint32_t> PLAIN_MASKS = {0x00FF0000, 0x0000FF00, 0x000000FF};

using test::Le16;
using test::Le32;

// Little-endian order puts blue first: 0xFF102030 is stored as 30 20 10 FF, and the first three
// bytes are the pixel without its alpha.
std::string Bgr(uint32_t argb) { return Le32(argb).substr(0, 3); }
std::string Bgra(uint32_t argb) { return Le32(argb); }
// A colour table entry: blue, green, red and an unused byte.
std::string Entry(uint32_t argb) { return Bgr(argb) + '\0'; }

std::string Entries(const std::vector<uint32_t>& colours)
{
  std::string table;
  for (uint32_t c : colours)
    table += Entry(c);
  return table;
}

// The parts of a file; offsets and sizes follow from them unless given.
struct Bmp {
  // The defaults describe a 24-bit image of one pixel without compression, so a case sets only
  // what it is about. A row must still be given, as none is made up.
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bits = 24;
  int32_t compression = 0;
  int32_t coloursUsed = 0;
  // The size the header claims. File pads the header up to it but never cuts it, so a value below
  // 40 contradicts the bytes that follow.
  int32_t infoSize = 40;
  std::vector<uint32_t> masks; // follow the 40 bytes of fields, inside the header when it is large enough
  std::string palette;
  std::string gap; // between the palette and the rows
  std::string rows;
  // Left empty, the offset is computed from the parts before the rows. A case sets it to point
  // somewhere wrong.
  std::optional<int32_t> dataOffset;

  // The setters change the object and return it, so calls can be chained on a temporary, which is
  // copied before the statement ends. A case that starts from a shared value writes Bmp(valid)
  // first and changes only that copy.
  Bmp& Size(int32_t w, int32_t h) { return width = w, height = h, *this; }
  Bmp& Bits(uint16_t b) { return bits = b, *this; }
  // Leaving the masks out clears any set before, so a case cannot inherit masks by accident.
  Bmp& Compression(int32_t c, std::vector<uint32_t> m = {}) { return compression = c, masks = std::move(m), *this; }
  // The count and the table are independent: a count of 0 with 256 entries and a count of 300 with
  // a matching table are both used below.
  Bmp& Colours(int32_t used, std::string table) { return coloursUsed = used, palette = std::move(table), *this; }
  Bmp& InfoSize(int32_t size) { return infoSize = size, *this; }
  Bmp& Gap(std::string bytes) { return gap = std::move(bytes), *this; }
  Bmp& Rows(std::string bytes) { return rows = std::move(bytes), *this; }
  Bmp& Offset(int32_t offset) { return dataOffset = offset, *this; }
};

// Writes whatever the parts say, even when they contradict each other, because the refusal cases
// need such files.
std::string File(const Bmp& b)
{
  // The fixed fields come to exactly 40 bytes, in the order the format prescribes. Negative values
  // pass through the unsigned cast unchanged in their bits, so a height of -2 is stored as a
  // top-down height.
  std::string info = Le32(static_cast<uint32_t>(b.infoSize)) + Le32(static_cast<uint32_t>(b.width)) +
                     Le32(static_cast<uint32_t>(b.height)) + Le16(1) + Le16(b.bits) +
                     Le32(static_cast<uint32_t>(b.compression)) + Le32(0) + Le32(2835) + Le32(2835) +
                     Le32(static_cast<uint32_t>(b.coloursUsed)) + Le32(0);
  // With a 40-byte header three masks make 52 bytes and lie after the header. With 124 the padding
  // below comes after them, so the same masks lie inside it.
  for (uint32_t mask : b.masks)
    info += Le32(mask);
  if (static_cast<int32_t>(info.size()) < b.infoSize)
    info.append(static_cast<size_t>(b.infoSize) - info.size(), '\0');
  const std::string afterHeaders = b.palette + b.gap;
  // 14 is the length of the file header. Without palette, gap or masks the rows start at 14 + 40 =
  // 54.
  const auto offset = static_cast<uint32_t>(b.dataOffset.value_or(static_cast<int32_t>(14 + info.size() + afterHeaders.size())));
  // Counts the real bytes even if the offset was given by hand, so such a case has one wrong field
  // and not two.
  const auto fileSize = static_cast<uint32_t>(14 + info.size() + afterHeaders.size() + b.rows.size());
  return "BM" + Le32(fileSize) + Le32(0) + Le32(offset) + info + afterHeaders + b.rows;
}

// An OS/2 1.x file: 12-byte header, 3-byte colour-table entries.
std::string CoreFile(uint16_t width, uint16_t height, uint16_t bits, const std::string& palette, const std::string& rows)
{
  // The short header has no field for the number of colours. Only this offset tells how long the
  // table is, so it must count the palette's bytes exactly.
  const auto offset = static_cast<uint32_t>(14 + 12 + palette.size());
  return "BM" + Le32(offset + static_cast<uint32_t>(rows.size())) + Le32(0) + Le32(offset) + Le32(12) + Le16(width) +
         Le16(height) + Le16(1) + Le16(bits) + palette + rows;
}

// KNOWN lets the loader compare the headers with the length of the data; HIDDEN withholds that
// length, so the headers have to be judged by themselves.
PixmapRef LoadBmp(const std::string& bytes, test::StreamSize size = test::StreamSize::KNOWN)
{
  PixmapLoaderBMP loader;
  return test::LoadBytes(loader, bytes, size);
}

// Takes the way through ReadImageFile, so the format has to be recognised as well as decoded.
PixmapRef ReadDataFile(const std::string& name)
{
  return ReadImageFile(test::DataFile("bmp/" + name).string());
}

struct DecodeCase {
  const char* name;
  Bmp file;
  // The pixmap format matters as much as the colours: BGR888 for images without alpha, BGRA8888
  // where alpha is stored or pixels can be skipped.
  int32_t format;
  std::vector<uint32_t> pixels; // top row first
};

// Checks one case from bytes to pixels.
void ExpectDecodes(const DecodeCase& c)
{
  SCOPED_TRACE(c.name);
  const PixmapRef pixmap = LoadBmp(File(c.file));
  // A failed assertion leaves only this function, so the caller's loop goes on to the next case.
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->format, c.format);
  EXPECT_EQ(pixmap->width, c.file.width);
  // A negative height only says that rows are stored from the top; the pixmap reports it as
  // positive.
  EXPECT_EQ(pixmap->height, c.file.height < 0 ? -c.file.height : c.file.height);
  EXPECT_EQ(test::ImageOf(*pixmap).argb, c.pixels);
}

// Rows are stored from the bottom, so A before B in the file gives B, A from the top. Rows fill up
// to a multiple of 4 bytes: 5 pixels of 3 bytes need 15 and take 16. The filler is 0xEE in many
// cases, so reading it as a pixel would show.
TEST(BmpLoader, DecodesEachDepth)
{
  std::vector<uint32_t> ramp;
  // A grey for each index, such as 0xFF808080 for 0x80, so a wrong index gives a wrong colour over
  // the full table.
  for (uint32_t i = 0; i < 256; ++i)
    ramp.push_back(0xFF000000 | (i * 0x010101));
  // Packed indices are read from the high bits down. The bytes 01 2F 10 at 4 bits are the indices
  // 0, 1, 2, 15, 1, and with two colours used, 2 and 15 turn black. At 1 bit, A0 40 gives 1 0 1
  // and then zeros up to the tenth pixel, which is 1 again.
  const DecodeCase cases[] = {
    {"24-bit, 1 wide: 3 pixel bytes and 1 filler byte per row",
     Bmp().Size(1, 2).Rows(Bgr(A) + '\xEE' + Bgr(B) + '\xEE'), FORMAT_BGR888, {B, A}},
    {"24-bit, 5 wide: 16 bytes per row",
     Bmp().Size(5, 2).Rows(Bgr(A) + Bgr(B) + Bgr(C) + Bgr(D) + Bgr(A) + '\xEE' + std::string(16, '\0')),
     FORMAT_BGR888, {BLACK, BLACK, BLACK, BLACK, BLACK, A, B, C, D, A}},
    {"32-bit: the fourth byte is alpha as stored",
     Bmp().Size(3, 1).Bits(32).Rows(Bgra(0x00102030) + Bgra(0x80405060) + Bgra(0xFF708090)), FORMAT_BGRA8888,
     {0x00102030, 0x80405060, 0xFF708090}},
    {"8-bit, full table", Bmp().Size(3, 1).Bits(8).Colours(0, Entries(ramp)).Rows(std::string("\x00\x80\xFF\xEE", 4)),
     FORMAT_BGR888, {ramp[0], ramp[0x80], ramp[0xFF]}},
    {"8-bit, 2 colours used: other indices are black",
     Bmp().Size(3, 1).Bits(8).Colours(2, Entries({A, B})).Rows(std::string("\x01\x00\x02\xEE", 4)),
     FORMAT_BGR888, {B, A, BLACK}},
    {"4-bit, 2 colours used: 2 to 15 are black, high nibble first",
     Bmp().Size(5, 1).Bits(4).Colours(2, Entries({A, B})).Rows(std::string("\x01\x2F\x10\xEE", 4)),
     FORMAT_BGR888, {A, B, BLACK, BLACK, B}},
    {"1-bit: bit 7 is the leftmost pixel",
     Bmp().Size(10, 1).Bits(1).Colours(0, Entries({A, B})).Rows(std::string("\xA0\x40\xEE\xEE", 4)), FORMAT_BGR888,
     {B, A, B, A, A, A, A, A, A, B}},
    {"1-bit, 4 colours used: only two can be reached",
     Bmp().Size(2, 1).Bits(1).Colours(4, Entries({A, B, C, D})).Rows(std::string("\x80\0\0\0", 4)),
     FORMAT_BGR888, {B, A}},
    {"negative height: rows stored top-down",
     Bmp().Size(1, -2).Rows(Bgr(A) + '\0' + Bgr(B) + '\0'), FORMAT_BGR888, {A, B}},
    {"0 wide: rows of 0 bytes", Bmp().Size(0, 3), FORMAT_BGR888, {}},
  };
  for (const DecodeCase& c : cases)
    ExpectDecodes(c);
}

// The palette starts where the information header ends, whatever its size,
// and the rows start at the pixel-data offset.
TEST(BmpLoader, ReadsPaletteAndRowsWhereTheHeadersPutThem)
{
  // Two indices and two filler bytes. Read from the right place, with the right table, they give
  // B, A.
  const std::string rows = std::string("\x01\x00\xEE\xEE", 4);
  const Bmp indexed = Bmp().Size(2, 1).Bits(8).Colours(2, Entries({A, B})).Rows(rows);
  Bmp v4 = indexed, v5 = indexed, os2 = indexed, gap = indexed, oversized = indexed, trueColour, fields, fieldsV5;
  // Only the claimed size changes here and in the next two lines. File pads the header to match,
  // which moves the palette, so a loader that assumed 40 bytes would read zeros as colours.
  v4.infoSize = 108;
  v5.infoSize = 124;
  os2.infoSize = 64;
  // Rows read straight after the palette would give index 1 twice, so B, B in place of B, A.
  gap.gap = "\x01\x01\x01\x01\x01\x01";
  // An 8-bit index reaches 256 entries, but all 300 lie in the file. The first two count for the
  // pixels, and the rest must not upset the reading.
  oversized.coloursUsed = 300;
  oversized.palette = Entries({A, B}) + std::string(298 * 4, '\x01');
  // A 24-bit image does not use its palette, here C and D, but still has to skip it. Two pixels
  // take 6 bytes and need 2 of filler.
  trueColour.Size(2, 1).Colours(2, Entries({C, D})).Rows(Bgr(A) + Bgr(B) + std::string(2, '\0'));
  // Masks equal to the plain layout are read like a plain 32-bit file: the fourth byte is kept as
  // alpha, so the second pixel stays at alpha 0 though no alpha mask is given.
  fields.Size(2, 1).Bits(32).Compression(BITFIELDS, PLAIN_MASKS).Rows(Bgra(A) + Bgra(0x00405060));
  fieldsV5 = fields;
  // The header now encloses the masks, and the pixels must come out the same as before.
  fieldsV5.infoSize = 124;
  const DecodeCase cases[] = {
    {"V4 header", v4, FORMAT_BGR888, {B, A}},
    {"V5 header", v5, FORMAT_BGR888, {B, A}},
    {"OS/2 2.x header", os2, FORMAT_BGR888, {B, A}},
    {"gap before the rows", gap, FORMAT_BGR888, {B, A}},
    {"more colours than an index reaches", oversized, FORMAT_BGR888, {B, A}},
    {"24-bit with a palette", trueColour, FORMAT_BGR888, {A, B}},
    {"bit fields after a 40-byte header", fields, FORMAT_BGRA8888, {A, 0x00405060}},
    {"bit fields inside a V5 header", fieldsV5, FORMAT_BGRA8888, {A, 0x00405060}},
  };
  for (const DecodeCase& c : cases)
    ExpectDecodes(c);
}

TEST(BmpLoader, RefusesWhatItCannotRepresent)
{
  // Each case changes a valid 1 x 1 file. The zeros after it would let any
  // header through that the checks missed, and the stream hides its size, so
  // only the header checks stand in the way.
  const Bmp valid = Bmp().Rows(Bgr(A) + '\0');
  // Enough bytes for a wrongly accepted small image to load in full, so missing data cannot be
  // what refuses it.
  const std::string zeros(4096, '\0');
  struct Case {
    const char* name;
    Bmp file;
    test::StreamSize size = test::StreamSize::HIDDEN;
  };
  // Several values sit just past a limit. The headers end at 54, so an offset of 50 lies inside
  // them; two palette entries take 8 bytes, so 54 + 7 is one byte short. The 65536 x 65536 cases
  // need 3 bytes a pixel, over 12 GB, and here the stream tells its size so that the loader can
  // see they are not there.
  const Case cases[] = {
    {"0 bits", Bmp(valid).Bits(0)},
    {"2 bits", Bmp(valid).Bits(2)},
    {"64 bits", Bmp(valid).Bits(64)},
    {"8-bit run-length", Bmp(valid).Bits(8).Compression(1)},
    {"4-bit run-length", Bmp(valid).Bits(4).Compression(2)},
    {"24-bit run-length", Bmp(valid).Compression(4)},
    {"embedded PNG", Bmp(valid).Compression(5)},
    {"bit fields with alpha", Bmp(valid).Bits(32).Compression(6, PLAIN_MASKS).Rows(Bgra(A))},
    {"bit fields on 24 bits", Bmp(valid).Compression(BITFIELDS, PLAIN_MASKS)},
    {"16-bit masks past 16 bits", Bmp(valid).Bits(16).Compression(BITFIELDS, {0x1F0000, 0x3E0, 0x1F})},
    {"overlapping masks", Bmp(valid).Bits(32).Compression(BITFIELDS, {0xFF0000, 0x01FF00, 0xFF}).Rows(Bgra(A))},
    {"a mask with a gap", Bmp(valid).Bits(32).Compression(BITFIELDS, {0xFF0000, 0xF00F00, 0xFF}).Rows(Bgra(A))},
    {"run-length rows stored top-down", Bmp(valid).Size(1, -1).Bits(8).Compression(RLE8).Colours(1, Entry(A)).Rows("\0\1"s)},
    {"run-length with 4-bit codes on 8 bits", Bmp(valid).Bits(8).Compression(RLE4).Colours(1, Entry(A)).Rows("\0\1"s)},
    {"OS/2 2.x 16-byte header", Bmp(valid).InfoSize(16)},
    {"OS/2 1.x header size", Bmp(valid).InfoSize(12)},
    {"header size 39", Bmp(valid).InfoSize(39)},
    {"offset inside the headers", Bmp(valid).Offset(50)},
    {"offset inside the palette", Bmp(valid).Bits(8).Colours(2, Entries({A, B})).Offset(54 + 7)},
    {"negative width", Bmp(valid).Size(-1, 1)},
    {"height without a positive counterpart", Bmp(valid).Size(1, INT32_MIN)},
    {"negative colours used", Bmp(valid).Bits(8).Colours(-1, Entry(A))},
    // 4 x 0x40000000 is 0 in 32 bits: the table would seem to end at once.
    {"colours used whose table size overflows 32 bits", Bmp(valid).Bits(8).Colours(0x40000000, "")},
    {"largest colours used", Bmp(valid).Colours(INT32_MAX, "")},
    // 32-bit rows of 0x40000001 pixels are 4 bytes long in 32-bit arithmetic.
    {"row length overflowing 32 bits", Bmp(valid).Bits(32).Size(0x40000001, 1)},
    {"row longer than one read", Bmp(valid).Bits(32).Size(0x20000000, 1)},
    {"width x height overflowing 64 bits", Bmp(valid).Bits(32).Size(INT32_MAX, INT32_MAX)},
    {"rows beyond any pixmap", Bmp(valid).Bits(32).Size(0x10000000, INT32_MAX)},
    {"12 GB of rows in a short file", Bmp(valid).Size(65536, 65536), test::StreamSize::KNOWN},
    {"12 GB of top-down rows in a short file", Bmp(valid).Size(65536, -65536), test::StreamSize::KNOWN},
  };
  // The unchanged file must load under the same conditions. Otherwise every refusal below could
  // come from the base file and not from the change made to it.
  ASSERT_TRUE(LoadBmp(File(valid) + zeros, test::StreamSize::HIDDEN));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(LoadBmp(File(c.file) + zeros, c.size));
  }
}

// A file that may hold the rows of an image past the tool's pixel limit is
// reported as too large; one that is too short for them is no image at all.
// 16-bit pixels and bit fields: each channel's bits widened or narrowed to
// 8 with rounding; without an alpha mask the pixels are opaque.
TEST(BmpLoader, PixelsReadThroughMasks)
{
  // Red and blue trade places, so 0xFF102030 must come out as 0xFF302010. These masks differ from
  // the plain ones, so the fourth byte is no alpha and the pixel is opaque.
  const std::vector<uint32_t> swappedMasks = {0x000000FF, 0x0000FF00, 0x00FF0000};
  // Ten bits are narrowed to eight. In 0x3FF803FF green holds 512 of 1023, and 512 x 255 / 1023 is
  // about 127.6, which rounds to 0x80.
  const std::vector<uint32_t> tenBitMasks = {0x3FF00000, 0x000FFC00, 0x000003FF};
  // Five and six bits are widened. In 0x0821 each channel holds 1: red and blue give 255 / 31,
  // about 8, and green 255 / 63, about 4, hence 0xFF080408.
  const std::vector<uint32_t> masks565 = {0xF800, 0x07E0, 0x001F};
  // The fourth mask is alpha. Four bits widen by repeating the digit, so 0x8123 becomes
  // 0x88112233.
  const std::vector<uint32_t> masks4444 = {0x0F00, 0x00F0, 0x000F, 0xF000};
  // The 1 x 1 case reuses the bytes of A as a 16-bit value, 0x2030. Its five-bit channels are 8, 1
  // and 16, which widen to 0x42, 0x08 and 0x84.
  const DecodeCase cases[] = {
    {"16 bits: 5-5-5, the top bit unused", Bmp().Size(2, 1).Bits(16).Rows(Le16(0x7C00) + Le16(0x83FF)),
     FORMAT_BGR888, {0xFFFF0000, 0xFF00FFFF}},
    {"16 bits, 1 x 1", Bmp().Bits(16).Rows(Bgr(A) + '\0'), FORMAT_BGR888, {0xFF420884}},
    {"16-bit bit fields, 5-6-5", Bmp().Size(2, 1).Bits(16).Compression(BITFIELDS, masks565).Rows(Le16(0x07E0) + Le16(0x0821)),
     FORMAT_BGR888, {0xFF00FF00, 0xFF080408}},
    {"16-bit bit fields with alpha in a V5 header",
     Bmp().Size(2, 1).Bits(16).Compression(BITFIELDS, masks4444).InfoSize(124).Rows(Le16(0x0F00) + Le16(0x8123)),
     FORMAT_BGRA8888, {0x00FF0000, 0x88112233}},
    {"bit fields, red and blue swapped", Bmp().Bits(32).Compression(BITFIELDS, swappedMasks).Rows(Bgra(A)),
     FORMAT_BGR888, {0xFF302010}},
    {"bit fields, 10 bits a channel", Bmp().Bits(32).Compression(BITFIELDS, tenBitMasks).Rows(Le32(0x3FF803FF)),
     FORMAT_BGR888, {0xFFFF80FF}},
    {"bit fields without a blue mask", Bmp().Bits(32).Compression(BITFIELDS, {0xFF0000, 0xFF00, 0}).Rows(Bgra(A)),
     FORMAT_BGR888, {0xFF102000}},
    {"plain bit fields with an alpha mask", Bmp().Size(2, 1).Bits(32).Compression(BITFIELDS, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}).InfoSize(108).Rows(Bgra(0x80102030) + Bgra(0)),
     FORMAT_BGRA8888, {0x80102030, 0}},
  };
  for (const DecodeCase& c : cases)
    ExpectDecodes(c);
}

// Run-length codes: a run, an escape (end of line, end of bitmap, delta) or
// indices given as they are. Pixels the codes skip are transparent (0).
TEST(BmpLoader, RunLengthRows)
{
  const std::string palette = Entries({A, B, C, D});
  // Two rows, so that the cases can show a line end and a move between rows. Each case copies this
  // and adds its codes.
  const Bmp rle8 = Bmp().Size(4, 2).Bits(8).Compression(RLE8).Colours(4, palette);
  const Bmp rle4 = Bmp().Size(5, 2).Bits(4).Compression(RLE4).Colours(4, palette);
  // Stands for a skipped pixel in the expected values. It is transparent, and so differs from the
  // opaque black of an index past the table.
  const uint32_t _ = 0;
  // Rows run from the bottom. In the delta case one B is written at x = 0, then 00 02 02 01 moves
  // on by 2 and up by 1, from x = 1 to x = 3 in the upper row, where D is written. In the absolute
  // case 00 03 announces three indices and a padding byte follows them; without skipping it, the
  // next code would be read one byte too early.
  const DecodeCase cases[] = {
    {"runs, bottom row first", Bmp(rle8).Rows("\x04\x01\x00\x00\x04\x02\x00\x01"s), FORMAT_BGRA8888,
     {C, C, C, C, B, B, B, B}},
    {"end of line and end of bitmap skip pixels", Bmp(rle8).Rows("\x01\x03\x00\x00\x02\x02\x00\x01"s),
     FORMAT_BGRA8888, {C, C, _, _, D, _, _, _}},
    {"delta moves right and up", Bmp(rle8).Rows("\x01\x01\x00\x02\x02\x01\x01\x03\x00\x01"s), FORMAT_BGRA8888,
     {_, _, _, D, B, _, _, _}},
    {"absolute indices, odd count padded", Bmp(rle8).Rows("\x00\x03\x01\x02\x03\x00\x01\x00\x00\x01"s),
     FORMAT_BGRA8888, {_, _, _, _, B, C, D, A}},
    {"a run past the row's end is cut there", Bmp(rle8).Rows("\x09\x01\x00\x00\x01\x02\x00\x01"s), FORMAT_BGRA8888,
     {C, _, _, _, B, B, B, B}},
    {"the last row ends the data without an end of bitmap", Bmp(rle8).Rows("\x04\x00\x00\x00\x04\x01\x00\x00"s),
     FORMAT_BGRA8888, {B, B, B, B, A, A, A, A}},
    {"4-bit runs alternate their nibbles", Bmp(rle4).Rows("\x05\x12\x00\x00\x03\x30\x00\x01"s), FORMAT_BGRA8888,
     {D, A, D, _, _, B, C, B, C, B}},
    {"4-bit absolute indices, odd count padded", Bmp(rle4).Rows("\x00\x03\x12\x30\x01\x00\x00\x01"s),
     FORMAT_BGRA8888, {_, _, _, _, _, B, C, D, A, _}},
  };
  for (const DecodeCase& c : cases)
    ExpectDecodes(c);
  // Data that ends before the last row or an end of bitmap.
  EXPECT_FALSE(LoadBmp(File(Bmp(rle8).Rows("\x04\x01\x00\x00"s))));
  // Three indices are announced and only two are there, so the data ends within a code and not
  // between two.
  EXPECT_FALSE(LoadBmp(File(Bmp(rle8).Rows("\x00\x03\x01\x02"s))));
}

TEST(BmpLoader, OS2CoreHeaders)
{
  // Entries of three bytes, without the unused fourth of the later headers. Reading four at a time
  // would shift every colour after the first.
  const std::string palette = Bgr(A) + Bgr(B) + Bgr(C);
  struct Case {
    const char* name;
    std::string file;
    std::vector<uint32_t> pixels;
  };
  // The first table ends at 26 + 9 = 35, where the rows begin, so index 5 lies past its three
  // entries and must be black. In the 1-bit case 0x40 starts with the bits 0 and 1, which gives A,
  // B.
  const Case cases[] = {
    {"8-bit, a table of 3 entries: the rest are black", CoreFile(3, 1, 8, palette, "\x02\x00\x05\x00"s), {C, A, BLACK}},
    {"24-bit", CoreFile(1, 2, 24, "", Bgr(A) + '\0' + Bgr(B) + '\0'), {B, A}},
    {"1-bit", CoreFile(2, 1, 1, Bgr(A) + Bgr(B), "\x40\0\0\0"s), {A, B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixmapRef pixmap = LoadBmp(c.file);
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(test::ImageOf(*pixmap).argb, c.pixels);
  }
}

TEST(BmpLoader, ImagesPastThePixelLimit)
{
  // One column more than 16384 x 16384. At 1 bit a row takes 2052 bytes, so the rows would need
  // over 33 MB, and the file holds none of them.
  const std::string file = File(Bmp().Bits(1).Size(16385, 16384).Colours(2, Entries({A, B})));
  PixmapLoaderBMP loader;
  // With its size hidden, the stream might still deliver the rows, so the loader has to report the
  // size of the image and cannot call the file cut off.
  EXPECT_THROW(loader.LoadPixmap(std::make_shared<test::MemoryStream>(file, -1, INT32_MAX, test::StreamSize::HIDDEN)),
               ImageTooLarge);
  // The same bytes with a known length are plainly too short, so the answer is an empty pixmap and
  // no exception.
  EXPECT_FALSE(LoadBmp(file, test::StreamSize::KNOWN));
}

TEST(BmpLoader, DataEndingEarlyGivesNothing)
{
  // Each row is 2 x 3 bytes and 2 of filler, so two rows are 16 bytes and the file is 54 + 16 =
  // 70.
  const std::string file = File(Bmp().Size(2, 2).Rows(std::string(16, '\x55')));
  // The cuts leave nothing, the two signature letters alone, the headers without rows, and all but
  // the last byte.
  for (size_t length : {size_t{0}, size_t{2}, size_t{54}, file.size() - 1}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(LoadBmp(file.substr(0, length), test::StreamSize::KNOWN));
    // With the size hidden, the loader cannot see the cut in advance and must notice it while
    // reading.
    EXPECT_FALSE(LoadBmp(file.substr(0, length), test::StreamSize::HIDDEN));
  }
  // A complete file with a wrong second letter, so only the signature can be the reason to refuse
  // it.
  EXPECT_FALSE(LoadBmp("BA" + file.substr(2)));

  test::TempDir dir;
  // The same cut through a real file and ReadImageFile, which must give nothing as well.
  test::WriteFileBytes(dir / "short.bmp", file.substr(0, file.size() - 1));
  EXPECT_FALSE(ReadImageFile((dir / "short.bmp").string()));
}

// The suite stores one picture many ways; each way must give the same pixels.
TEST(BmpLoader, RealFilesStoringOnePictureDecodeAlike)
{
  // Files in a group differ in header, row order, masks or palette place but show the same pixels.
  // The first of each group is the one the others are held against, so it should be the simplest
  // form.
  const std::vector<std::vector<std::string>> groups = {
    {"g/pal8.bmp", "g/pal8topdown.bmp", "g/pal8v4.bmp", "g/pal8v5.bmp", "q/pal8os2v2.bmp", "q/pal8offs.bmp",
     "q/pal8oversizepal.bmp", "g/pal8os2.bmp", "q/pal8os2sp.bmp"},
    {"g/rgb24.bmp", "g/rgb24pal.bmp", "g/rgb32bf.bmp", "q/rgb32-xbgr.bmp"},
    {"g/rgb32.bmp", "g/rgb32bfdef.bmp"},
    {"g/rgb16.bmp", "g/rgb16bfdef.bmp", "q/rgb16faketrns.bmp"},
    {"q/rgba32-1.bmp", "q/rgba32h56.bmp"},
  };
  for (const auto& group : groups) {
    const PixmapRef first = ReadDataFile("bmpsuite/" + group[0]);
    ASSERT_TRUE(first) << group[0];
    // Fixes the size by number; comparing the files only with each other would let a mistake
    // common to them all pass.
    EXPECT_EQ(first->width, 127);
    EXPECT_EQ(first->height, 64);
    for (const std::string& name : group) {
      SCOPED_TRACE(name);
      const PixmapRef other = ReadDataFile("bmpsuite/" + name);
      ASSERT_TRUE(other);
      EXPECT_EQ(other->format, first->format);
      EXPECT_TRUE(test::ImageOf(*other) == test::ImageOf(*first));
    }
  }
  // Run-length files: opaque where their data gives a pixel, 0 where it
  // skips one (none in the g/ files).
  for (const auto& [packed, plain] : {std::pair{"g/pal8rle.bmp", "g/pal8.bmp"}, {"g/pal4rle.bmp", "g/pal4.bmp"},
                                      {"q/pal8rletrns.bmp", "g/pal8.bmp"}, {"q/pal4rletrns.bmp", "g/pal4.bmp"}}) {
    // The trace names the packed file, the first of the pair; the plain one supplies the expected
    // pixels.
    SCOPED_TRACE(packed);
    const PixmapRef pixmap = ReadDataFile(std::string("bmpsuite/") + packed);
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(pixmap->format, FORMAT_BGRA8888);
    // Changed below, where pixels skipped in the packed file are cleared. A visible pixel is never
    // 0 here, since the plain picture is opaque.
    Image expected = test::ImageOf(*ReadDataFile(std::string("bmpsuite/") + plain));
    const Image decoded = test::ImageOf(*pixmap);
    int skipped = 0;
    for (size_t i = 0; i < expected.argb.size(); ++i)
      if (decoded.argb[i] == 0)
        expected.argb[i] = 0, ++skipped;
    EXPECT_TRUE(decoded == expected);
    // Clearing the expected pixels would also hide a decoder that skips too much, so the number
    // skipped is checked too: 416 for the q/ files and 0 for the others.
    EXPECT_EQ(skipped, packed[0] == 'q' ? 416 : 0);
  }
  // 5-6-5 bits: the same picture as 5-5-5 but for green.
  const Image bits555 = test::ImageOf(*ReadDataFile("bmpsuite/g/rgb16.bmp"));
  const Image bits565 = test::ImageOf(*ReadDataFile("bmpsuite/g/rgb16-565.bmp"));
  // Must hold before the loop, which uses one index for both lists.
  ASSERT_EQ(bits555.argb.size(), bits565.argb.size());
  // The mask drops green, which has 5 bits in one file and 6 in the other and so may round
  // differently; alpha, red and blue must agree exactly.
  for (size_t i = 0; i < bits555.argb.size(); ++i)
    ASSERT_EQ(bits555.argb[i] & 0xFFFF00FF, bits565.argb[i] & 0xFFFF00FF) << i;
  // The 32-bit files hold the 24-bit picture with fourth bytes of 0.
  Image opaque = test::ImageOf(*ReadDataFile("bmpsuite/g/rgb24.bmp"));
  Image transparent = test::ImageOf(*ReadDataFile("bmpsuite/g/rgb32.bmp"));
  // Clears the alpha of the 24-bit picture to match, so the comparison also shows that stored
  // zeros are kept and not turned opaque.
  for (uint32_t& pixel : opaque.argb)
    pixel &= 0x00FFFFFF;
  EXPECT_TRUE(transparent == opaque);
}

// Here an empty pixmap is the expected answer; an exception would fail the test.
TEST(BmpLoader, RealFilesItDoesNotReadGiveNothing)
{
  for (const char* name : {"b/badwidth.bmp", "b/reallybig.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ReadDataFile(std::string("bmpsuite/") + name));
  }
}

TEST(BmpLoader, CutOffFilesGiveNothingOrTheWholeImage)
{
  // Small files chosen for different reading paths: masks in a large header, a gap before the
  // rows, filler, both run-length kinds, 16-bit masks and the 12-byte header. Being small, they
  // can be tried at many lengths in little time.
  std::vector<std::string> files = {
    File(Bmp().Size(3, -2).Bits(32).Compression(BITFIELDS, PLAIN_MASKS).InfoSize(124).Rows(
      Bgra(A) + Bgra(B) + Bgra(C) + Bgra(D) + Bgra(A) + Bgra(B))),
    File(Bmp().Size(5, 2).Bits(4).Colours(3, Entries({A, B, C})).Gap("gap").Rows(
      std::string("\x01\x20\x10\0\x22\x11\x00\0", 8))),
    File(Bmp().Size(2, 2).Rows(Bgr(A) + Bgr(B) + std::string(2, '\0') + Bgr(C) + Bgr(D) + std::string(2, '\0'))),
    File(Bmp().Size(4, 3).Bits(8).Compression(RLE8).Colours(2, Entries({A, B})).Rows(
      "\x02\x01\x00\x02\x01\x01\x00\x03\x00\x01\x01\x00\x00\x01"s)),
    File(Bmp().Size(3, 2).Bits(4).Compression(RLE4).Colours(2, Entries({A, B})).Rows("\x03\x10\x00\x00\x00\x03\x01\x10\x00\x01"s)),
    File(Bmp().Size(2, 1).Bits(16).Compression(BITFIELDS, {0xF800, 0x07E0, 0x001F}).Rows(Le16(0x1234) + Le16(0xFEDC))),
    CoreFile(2, 2, 8, Bgr(A) + Bgr(B), "\x01\x00\0\0\x00\x01\0\0"s),
  };
  // Adds larger real files, among them one with run-length codes and one with a 12-byte header.
  for (const char* name : {"g/pal1.bmp", "g/pal4.bmp", "g/pal8v5.bmp", "g/pal4rle.bmp", "q/pal8os2sp.bmp"})
    files.push_back(test::ReadFileBytes(test::DataFile(std::string("bmp/bmpsuite/") + name)));
  // One loader serves all the files, so a file that was cut off must leave nothing behind that
  // changes the next load.
  PixmapLoaderBMP loader;
  for (const std::string& file : files) {
    // The cases have no names, so the length is what identifies a failing file.
    SCOPED_TRACE(testing::Message() << "file of " << file.size() << " bytes");
    test::ExpectPrefixesGiveNothingOrTheWhole(loader, file);
  }
}

} // namespace
