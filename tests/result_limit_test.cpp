// Sheets whose sprites would make a result, or cost work, far beyond the
// pixel limit: each is refused while it is cut, with one line on standard
// error, status 1, and the next file still processed. Every sheet is made
// here; the run has an address-space limit and a CPU-time cap as a net.

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "core/cut/cut.h"
#include "core/compose/preview.h"
#include "tests/test_support.h"

namespace test {
namespace {

constexpr uint32_t WHITE = 0xFFFFFFFF, BLACK = 0xFF000000;

Image Draw(int width, int height, const std::function<bool(int x, int y)>& ink)
{
  Image image = MakeImage(width, height, WHITE);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (ink(x, y))
        image.argb[static_cast<size_t>(y) * width + x] = BLACK;
  return image;
}

// 1024 x 1024 of nested L shapes: L number k (k even) is row k up to
// column k and column k down to row k, so each box holds every smaller L,
// and the smallest is cut first.
Image NestedLs()
{
  return Draw(1024, 1024, [](int x, int y) { return (y % 2 == 0 && x <= y) || (x % 2 == 0 && y <= x); });
}

// 2048 x 2048: one full-height line and a dot on every other pixel of
// every other row; the strip would be 2048 tall and over a million wide.
Image LineAndDots()
{
  return Draw(2048, 2048, [](int x, int y) { return x == 0 || (x >= 2 && x % 2 == 0 && y % 2 == 0); });
}

// 32,768 single dots.
Image Dots()
{
  return Draw(512, 256, [](int x, int y) { return x % 2 == 0 && y % 2 == 0 && y < 256; });
}

struct BombCase {
  const char* name;
  std::function<Image()> sheet;
  std::vector<std::string> options;
  const char* message; // after the quoted file name
  // What the next sheet, two single dots, gives on standard error (its dots
  // fall under --min-area 100000); empty when it is written.
  const char* next = "";
  // The note about its width, when its result is wider than 16384 pixels.
  const char* wide = "";
};

TEST(ResultLimit, SheetsThatWouldMakeHugeResultsAreRefusedAndTheRunGoesOn)
{
  const BombCase cases[] = {
    {"nested", NestedLs, {},
     "the result would reach 268696065 pixels, more than the 268435456 this tool makes"},
    {"dots", LineAndDots, {},
     "the result would reach 268437504 pixels, more than the 268435456 this tool makes"},
    {"padded", Dots, {"--pad", "65535"},
     "the result would reach 268435457 pixels, more than the 268435456 this tool makes", "",
     "\"next.png\": the result is 65537 pixels wide, wider than many GPUs take (16384); --layout packed or "
     "--max-width lays it out in rows\n"},
    // Dropped sprites still cost their boxes' erase work. A lowered limit
    // refuses larger sheets before they are read, so each of these sheets
    // is exactly as large as it.
    {"dropped", NestedLs, {"--min-area", "100000", "--max-pixels", "1048576"},
     "the result would reach 1072445 pixels, more than the 1048576 this tool makes",
     "\"next.png\": no sprites; nothing written\n"},
    {"lowered", Dots, {"--max-pixels", "131072", "--pad", "4"},
     "the result would reach 131076 pixels, more than the 131072 this tool makes"},
    // 21,760 dominoes, each 131,072 pixels wide with its extrusion: the
    // 16,384th passes the widest page a pixmap can be. (Any sprite at that
    // extrusion makes a page too large to compose: the next sheet's dots
    // fall under --min-area 2.)
    {"extruded", [] { return Draw(512, 256, [](int x, int y) { return x % 3 < 2 && y % 2 == 0; }); },
     {"--extrude", "65535", "--min-area", "2"},
     "a page side would reach 2147500031 pixels, more than the 2147483647 this tool makes",
     "\"next.png\": no sprites; nothing written\n"},
  };
  for (const BombCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string name = std::string(c.name) + ".png";
    EncodePng(dir / name, c.sheet(), PngLayout::Grey);
    EncodePng(dir / "next.png", Draw(3, 1, [](int x, int) { return x != 1; }), PngLayout::Grey);
    std::vector<std::string> args = {"--out", ".", "--background", "255,255,255"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {name, "next.png"});
    RunOptions options;
    options.workingDirectory = dir.path();
    options.prefix = ResourceLimits(3000000);
    const RunResult run = RunProgram(SPRITESTRIP_BINARY, args, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "\"" + name + "\": " + c.message + "; nothing written\n" + c.wide +
                           (*c.next ? c.next : "wrote ./next_result.png\n"));
    EXPECT_FALSE(fs::exists(dir / (std::string(c.name) + "_result.png")));
    EXPECT_EQ(fs::exists(dir / "next_result.png"), !*c.next);
    EXPECT_FALSE(HasTemporaryFiles(dir.path()));
  }
}

TEST(ResultLimit, TheCutCountsSpritesAndBoxes)
{
  struct Case {
    const char* name;
    ResultLimits limits;
    const char* message; // empty: the cut completes
  } cases[] = {
    {"within", {6, 3}, ""},
    {"one sprite too many", {100, 2}, "the sheet would give 3 sprites, more than the 2 this tool takes"},
    {"one pixel too many", {5, 100}, "the result would reach 6 pixels, more than the 5 this tool makes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three sprites: 1 x 1, 1 x 1 and 1 x 4 ... drawn in an RGBA pixmap.
    PixmapRef sheet = Pixmap::Create(7, 4, FORMAT_RGBA8888);
    sheet->ClearPixels(WHITE);
    sheet->WritePixel(0, 0, BLACK);
    sheet->WritePixel(2, 0, BLACK);
    for (int32_t y = 0; y < 4; ++y)
      sheet->WritePixel(4, y, BLACK);
    CutOptions options;
    options.limits = c.limits;
    std::string message;
    size_t count = 0;
    try {
      count = CutSprites(WHITE, sheet, options).size();
    } catch (const ResultTooLarge& refusal) {
      message = refusal.what();
    }
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(count, *c.message ? 0u : 3u);
  }
}

} // namespace
} // namespace test

namespace {

// A preview scale asked for directly, past what PreviewScale would choose:
// an image no side or pixel count allows is refused as too large, never
// taken for memory run out.
TEST(ResultLimit, APreviewNoImageCanHoldIsRefusedAsTooLarge)
{
  const struct {
    const char* name;
    int32_t width, height, scale;
    const char* message;
  } cases[] = {
      {"a side past 2^31 - 1", 2, 1, 1 << 30,
       "a preview side would reach 2147483648 pixels, more than the 2147483647 this tool makes"},
      {"a tall side", 1, 3, 1 << 30,
       "a preview side would reach 3221225472 pixels, more than the 2147483647 this tool makes"},
      {"more pixels than the tool makes", 16, 16, 1 << 13,
       "the result would reach 17179869184 pixels, more than the 268435456 this tool makes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PixmapRef sheet = Pixmap::Create(c.width, c.height, FORMAT_RGBA8888);
    ASSERT_TRUE(sheet);
    try {
      DrawPreview(sheet, {{0, 0, 1, 1}}, c.scale);
      ADD_FAILURE() << "drawn";
    } catch (const ResultTooLarge& refusal) {
      EXPECT_STREQ(refusal.what(), c.message);
    }
  }
}

} // namespace
