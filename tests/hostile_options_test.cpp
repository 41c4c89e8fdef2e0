// Tiny sheets with options that would make the cut or the layout ask for far
// more than the file is worth: thousands of groups to merge, a grid of
// single pixels, pages swollen by extrusion, padding or power-of-two sides,
// and a page for every sprite. Each is refused with one line naming the
// sheet and the size it would reach, status 1, within a memory and CPU cap,
// and the next sheet is processed as usual.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/fixture_bytes.h"
#include "tests/png_write_support.h"
#include "tests/test_support.h"

namespace test {
namespace {

// A 1-bit grey PNG, each row from row(y) (width / 8 bytes, a set bit white).
// Rows that repeat compress to almost nothing.
std::string BitPng(uint32_t width, uint32_t height, const std::function<std::string(uint32_t)>& row)
{
  return StreamedPng(width, height, 1, 0, row);
}

// Black and white pixels in turn: on white, every black pixel is a group.
std::string Checkerboard(uint32_t side)
{
  return BitPng(side, side, [&](uint32_t y) { return std::string(side / 8, y % 2 ? '\x55' : '\xAA'); });
}

// A black pixel every step pixels across and down, on white.
std::string Dots(uint32_t width, uint32_t height, uint32_t step)
{
  std::string dotted(width / 8, '\xFF');
  for (uint32_t x = 0; x < width; x += step)
    dotted[x / 8] = static_cast<char>(dotted[x / 8] & ~(0x80 >> x % 8));
  return BitPng(width, height, [&](uint32_t y) { return y % step ? std::string(width / 8, '\xFF') : dotted; });
}

// Black rows, and between them rows of black and white pixels in turn: one
// group with a run for every other pixel.
std::string Comb(uint32_t side)
{
  return BitPng(side, side, [&](uint32_t y) { return std::string(side / 8, y % 2 ? '\x55' : '\0'); });
}

// Black columns one pixel wide, a white one between each two.
std::string Stripes(uint32_t width, uint32_t height)
{
  return BitPng(width, height, [&](uint32_t) { return std::string(width / 8, '\x55'); });
}

// Black rows and white rows in turn: on white, every black row is a sprite.
std::string Lines(uint32_t side)
{
  return BitPng(side, side, [&](uint32_t y) { return std::string(side / 8, y % 2 ? '\xFF' : '\0'); });
}

// All black: one sprite as large as the sheet.
std::string Black(uint32_t width, uint32_t height)
{
  return BitPng(width, height, [&](uint32_t) { return std::string((width + 7) / 8, '\0'); });
}

struct HostileCase {
  const char* what;
  std::function<std::string()> sheet;
  std::vector<std::string> options;
  const char* reason; // after "\"sheet.png\": ", before "; nothing written"
  // Where the options refuse the next sheet's one pixel too, how its line
  // starts after its name; else its result is written.
  const char* nextReason = nullptr;
  // What the sheet's lines say before the refusal, and the next sheet's.
  const char* before = "";
  const char* after = "";
};

const HostileCase CASES[] = {
    // 8,388,608 single pixels joined into one sprite, or as grid cells.
    {"merge", [] { return Checkerboard(4096); }, {"--merge", "0"},
     "the cut would keep track of 4194305 groups at once, more than the 4194304 this tool takes"},
    {"exact merge", [] { return Checkerboard(4096); }, {"--exact", "--merge", "0"},
     "the cut would keep track of 4194305 groups at once, more than the 4194304 this tool takes"},
    {"merge dots", [] { return Dots(4096, 4100, 2); }, {"--merge", "5"},
     "the cut would keep track of 4194305 groups at once, more than the 4194304 this tool takes"},
    // Runs of single pixels: 16 million in one group, or 33 million in the
    // columns filed at once.
    {"exact comb", [] { return Comb(8192); }, {"--exact"},
     "the exact cut would keep track of 8388609 runs of pixels at once, more than the 8388608 this tool takes"},
    {"exact merge stripes", [] { return Stripes(8192, 8191); }, {"--exact", "--merge", "0"},
     "the exact cut would keep track of 8388609 runs of pixels at once, more than the 8388608 this tool takes"},
    {"grid", [] { return Checkerboard(4096); }, {"--grid", "1x1"},
     "the sheet would give 4194305 sprites, more than the 4194304 this tool takes"},
    // Finding a grid looked at every run of pixels, 20 bytes each: 6.5 GB.
    // (--quiet drops the line that says no grid was found.)
    {"grid auto", [] { return Checkerboard(16384); }, {"--grid", "auto"},
     "the sheet would give 4194305 sprites, more than the 4194304 this tool takes"},
    {"grid count", [] { return Checkerboard(4096); }, {"--grid-count", "4096x4096"},
     "the sheet would give 4194305 sprites, more than the 4194304 this tool takes",
     "4096 columns do not fit in 8 pixels"},
    // One sprite of 1 x 1 or four of them, swollen by the options.
    {"extrude", [] { return Dots(8, 8, 8); }, {"--extrude", "16000"},
     "the result would reach 1024064001 pixels with a page of 32001 x 32001, more than the 268435456 this tool makes",
     "the result would reach"},
    {"extrude to the limit", [] { return Dots(8, 8, 8); }, {"--extrude", "65535"},
     "the result would reach 17179607041 pixels with a page of 131071 x 131071, more than the 268435456 this tool "
     "makes",
     "the result would reach"},
    {"extrude, max pixels", [] { return Dots(8, 8, 8); }, {"--extrude", "100", "--max-pixels", "10000"},
     "the result would reach 40401 pixels with a page of 201 x 201, more than the 10000 this tool makes",
     "the result would reach"},
    {"pad packed", [] { return Dots(16, 16, 8); }, {"--pad", "30000", "--layout", "packed"},
     "the result would reach 900120004 pixels with a page of 30002 x 30002, more than the 268435456 this tool "
     "makes"},
    {"pad rows", [] { return Dots(16, 16, 8); }, {"--pad", "65535", "--layout", "rows"},
     "the result would reach 4295098369 pixels with a page of 65537 x 65537, more than the 268435456 this tool "
     "makes"},
    {"power of two", [] { return Black(16385, 8193); }, {"--pot"},
     "the result would reach 536870912 pixels with a page of 32768 x 16384, more than the 268435456 this tool "
     "makes"},
    // A page a sprite.
    {"pages", [] { return Checkerboard(512); }, {"--max-size", "1x1"},
     "the result would take 131072 pages, more than the 65536 this tool makes"},
    {"packed pages", [] { return Checkerboard(1024); }, {"--layout", "packed", "--max-size", "3x3"},
     "the result would take 131072 pages, more than the 65536 this tool makes"},
    // A file a sprite.
    {"split", [] { return Checkerboard(512); }, {"--split"},
     "--split would write 131072 files, more than the 65536 this tool makes"},
};

TEST(HostileOptions, ASheetOverTheBudgetIsRefusedByNameAndTheNextSheetGoesOn)
{
  TempDir dir;
  // One black pixel.
  WriteFileBytes(dir / "next.png", Dots(8, 8, 8));
  for (const HostileCase& c : CASES) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir / "sheet.png", c.sheet());
    fs::remove(dir / "next_result.png");
    RunOptions run;
    run.prefix = ResourceLimits(2560 * 1024, 60);
    std::vector<std::string> args = {"--out", dir.path().string(), "--quiet", "--background", "255,255,255"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back((dir / "sheet.png").string());
    args.push_back((dir / "next.png").string());
    const RunResult result = RunProgram(SPRITESTRIP_BINARY, args, run);
    EXPECT_EQ(result.status, 1);
    const std::string refused = c.before + ("\"sheet.png\": " + std::string(c.reason) + "; nothing written\n");
    ASSERT_EQ(result.err.substr(0, refused.size()), refused);
    EXPECT_FALSE(fs::exists(dir / "sheet_result.png"));
    EXPECT_EQ(fs::exists(dir / "next_result.png"), c.nextReason == nullptr);
    const std::string nextLine = "\"next.png\": " + std::string(c.nextReason ? c.nextReason : "");
    if (c.nextReason)
      EXPECT_EQ(result.err.substr(refused.size(), nextLine.size()), nextLine);
    else
      EXPECT_EQ(result.err, refused + c.after);
  }
}

// The largest comb is one group of 67 million runs, the sheet's one sprite.
// Its fill may hold a row of runs waiting, not a quarter of the sheet's
// pixels: the cut needs little beyond the 1 GiB sheet, which the sprite
// keeps in place.
TEST(HostileOptions, TheLargestCombIsCutInLittleMoreThanItsSheet)
{
  TempDir dir;
  WriteFileBytes(dir / "comb.png", Comb(16384));
  RunOptions run;
  run.prefix = ResourceLimits(1600 * 1024, 60);
  const RunResult result =
      RunProgram(SPRITESTRIP_BINARY,
                 {"--out", dir.path().string(), "--quiet", "--background", "255,255,255", (dir / "comb.png").string()},
                 run);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "comb_result.png").substr(16, 8), Be32(16384) + Be32(16384));
}

// Whether each pixel of an RGBA PNG one row tall is white (else black,
// both opaque) as white(x) says; how many pixels the row held goes to
// count. The stream is inflated a buffer at a time and the row unfiltered
// as it comes (one row takes no filter but none and sub), so a row of a
// gigabyte is never held.
template <typename White>
int64_t WrongPixelsInOneRow(const std::string& file, White&& white, int64_t& count)
{
  std::string compressed = ImageData(file);
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  int filter = -1;
  uint8_t pixel[4] = {};
  int channel = 0;
  int64_t wrong = 0;
  count = 0;
  std::vector<uint8_t> out(1 << 16);
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    status = inflate(&z, Z_NO_FLUSH);
    const size_t produced = out.size() - z.avail_out;
    for (size_t i = 0; i < produced; ++i) {
      if (filter < 0) {
        filter = out[i];
        continue;
      }
      // Sub adds the same channel of the pixel to the left.
      pixel[channel] = static_cast<uint8_t>(out[i] + (filter == 1 ? pixel[channel] : 0));
      if (++channel < 4)
        continue;
      channel = 0;
      const uint8_t shade = white(count) ? 255 : 0;
      wrong += pixel[0] != shade || pixel[1] != shade || pixel[2] != shade || pixel[3] != 255;
      ++count;
    }
  }
  inflateEnd(&z);
  EXPECT_EQ(status, Z_STREAM_END);
  EXPECT_TRUE(filter == 0 || filter == 1) << filter;
  return wrong;
}

// Sprites one pixel tall lie side by side in a result one row tall. Up to
// the 1,000,000 pixels PNG readers take, its row (4 MB) is filtered and
// deflated a piece at a time and reads back; past that the result is
// refused once laid out, before a quarter of a billion pixels are composed.
TEST(HostileOptions, AResultOneRowTallIsWrittenInLittleMoreThanItsPixels)
{
  struct WideCase {
    const char* what;
    std::function<std::string()> sheet;
    std::vector<std::string> options;
    uint32_t width;
    std::function<bool(int64_t x)> white;
  };
  const WideCase cases[] = {
      // 8192 lines of 16384 pixels, a white pixel of padding between each two.
      {"a line on every other row", [] { return Lines(16384); }, {}, 8192 * 16385 - 1,
       [](int64_t x) { return x % 16385 == 16384; }},
      // 16384 cells of 16384 x 1, 2^28 pixels without padding.
      {"black cells one row tall", [] { return Black(16384, 16384); }, {"--grid", "16384x1", "--pad", "0"},
       uint32_t{1} << 28, [](int64_t) { return false; }},
      // 61 of them: as wide as PNG readers take.
      {"the widest readable row", [] { return Black(16384, 61); }, {"--grid", "16384x1", "--pad", "0"},
       61 * 16384, [](int64_t) { return false; }},
  };
  for (const WideCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFileBytes(dir / "sheet.png", c.sheet());
    RunOptions run;
    run.prefix = ResourceLimits(2560 * 1024, 60);
    std::vector<std::string> args = {"--out", dir.path().string(), "--quiet", "--background", "255,255,255"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back((dir / "sheet.png").string());
    const RunResult result = RunProgram(SPRITESTRIP_BINARY, args, run);
    if (c.width > 1000000) {
      EXPECT_NE(result.err.find("a page side would reach "), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("more than the 1000000 PNG readers take (libpng's limit); --layout packed or "
                                "--max-width lays it out in rows; nothing written\n"),
                std::string::npos)
          << result.err;
      EXPECT_EQ(result.status, 1);
      EXPECT_FALSE(fs::exists(dir / "sheet_result.png"));
      continue;
    }
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(result.status, 0);
    const std::string file = ReadFileBytes(dir / "sheet_result.png");
    ASSERT_EQ(file.substr(16, 8), Be32(c.width) + Be32(1));
    int64_t count = 0;
    EXPECT_EQ(WrongPixelsInOneRow(file, c.white, count), 0);
    EXPECT_EQ(count, int64_t{c.width});
  }
}

} // namespace
} // namespace test
