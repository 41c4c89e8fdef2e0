// The tool run as a user runs it: a copy of the binary in a temporary
// directory (its own directory, where results land), answers on standard
// input, exact bytes on standard output, results decoded pixel by pixel.

#include <zlib.h>

#include <random>

#include <gtest/gtest.h>

#include "tests/cut_model.h"
#include "tests/fixture_bytes.h"
#include "tests/library_encoders.h"
#include "tests/test_support.h"

namespace test {
namespace {

constexpr uint32_t MAGENTA = 0xFFFF00FF;
const std::string PROMPT = "Gib die Hintergrundfarbe ein, Standard (leere Eingabe) ist = \"255,0,255\"\r\n|> ";

std::string Announcement(const std::string& name, int number)
{
  return "Bild \"" + name + "\" (" + std::to_string(number) + ")\r\n" + PROMPT;
}

// A sheet drawn as text: '.' is magenta, every other character a colour of
// its own (an opaque one, but 't' is transparent black).
Image Sheet(const std::vector<std::string>& rows)
{
  Image image = MakeImage(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), MAGENTA);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const char c = rows[y][x];
      uint32_t& pixel = image.argb[y * image.width + x];
      if (c == 't')
        pixel = 0x00000000;
      else if (c != '.')
        pixel = 0xFF000000 | (static_cast<uint32_t>(c) * 0x010305u & 0xFFFFFF);
    }
  return image;
}

class EndToEnd : public ::testing::Test {
protected:
  TempDir dir;
  fs::path tool = InstallTool(dir.path());

  RunResult RunTool(const std::vector<std::string>& args, const std::string& input, RunOptions options = {})
  {
    options.input = input;
    return RunProgram(tool, args, options);
  }

  // Runs one sheet through the tool and checks the exact dialogue and the
  // result against the literal model; err, when given, gets standard error.
  void ExpectSameAsModel(const Image& sheet, const std::string& answer, uint32_t colour, std::string* err = nullptr)
  {
    EncodePng(dir / "sheet.png", sheet);
    fs::remove(dir / "sheet_result.png");
    const RunResult run = RunTool({"sheet.png"}, answer + "\n");
    const ModelResult model = CutModel(sheet, colour);
    if (err)
      *err = run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Announcement("sheet.png", 1) + model.lines);
    if (model.strip.width == 0) {
      EXPECT_FALSE(fs::exists(dir / "sheet_result.png"));
      return;
    }
    EXPECT_EQ(DecodePng(dir / "sheet_result.png"), model.strip);
  }
};

TEST_F(EndToEnd, NoArgumentsPrintNothing)
{
  const RunResult run = RunTool({}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST_F(EndToEnd, ThreeSpritesTallestFirstWithOneColumnBetween)
{
  // Heights 5, 9, 5 and widths 3, 4, 2, extracted in that order.
  Image sheet = MakeImage(20, 12, MAGENTA);
  auto fill = [&](int x0, int y0, int w, int h, uint32_t c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        sheet.argb[static_cast<size_t>(y) * sheet.width + x] = c;
  };
  fill(1, 1, 3, 5, 0xFF110000);
  fill(6, 2, 4, 9, 0xFF002200);
  fill(12, 3, 2, 5, 0xFF000033);
  EncodePng(dir / "sheet.png", sheet, PngLayout::Rgb);

  const RunResult run = RunTool({"sheet.png"}, "\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Announcement("sheet.png", 1) +
                         "sx: 0, sy: 0, ex: 2, ey: 4\r\n"
                         "sx: 0, sy: 0, ex: 3, ey: 8\r\n" // in the view trimmed after each cut
                         "sx: 0, sy: 0, ex: 1, ey: 4\r\n");
  const Image strip = DecodePng(dir / "sheet_result.png");
  ASSERT_EQ(strip.width, 11);
  ASSERT_EQ(strip.height, 9);
  EXPECT_EQ(strip.at(0, 8), 0xFF002200u);
  EXPECT_EQ(strip.at(4, 0), MAGENTA);
  EXPECT_EQ(strip.at(5, 4), 0xFF110000u);
  EXPECT_EQ(strip.at(5, 5), MAGENTA);
  EXPECT_EQ(strip.at(9, 0), 0xFF000033u);
  EXPECT_EQ(strip.at(10, 4), 0xFF000033u);

  const std::string bytes = ReadFileBytes(dir / "sheet_result.png");
  EXPECT_EQ(PngChunkTypes(bytes), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes[24], 8);  // bit depth
  EXPECT_EQ(bytes[25], 6);  // truecolour with alpha
  EXPECT_EQ(bytes[28], 0);  // not interlaced
}

TEST_F(EndToEnd, HandMadeSheetsMatchTheModel)
{
  struct Case {
    const char* name;
    std::vector<std::string> rows;
  } cases[] = {
      {"pixels touching only at a corner", {"a.", ".b"}},
      {"an L whose box takes part of another group with it",
       {"a....", "a.bb.", "a.bb.", "aaa..", "..bb."}},
      {"a transparent pixel in an opaque sheet is content", {"....", ".t..", "...a"}},
      {"holes and nested boxes", {"aaaaa", "a...a", "a.b.a", "a...a", "aaaaa", "....c"}},
      {"content at every edge", {"a..b", "....", "c..d"}},
      {"one sprite filling the sheet", {"ab", "cd"}},
      {"runs of more than 7 pixels joined only at their ends",
       {"aaaaaaaaaaaa.", "...........a.", ".aaaaaaaaaaa.", ".a...........", ".aaaaaaaaaaaa", "............a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameAsModel(Sheet(c.rows), "", MAGENTA);
  }
}

TEST_F(EndToEnd, RandomSheetsMatchTheModel)
{
  std::mt19937 random(20261216);
  for (int round = 0; round < 25; ++round) {
    const int w = 1 + static_cast<int>(random() % 40), h = 1 + static_cast<int>(random() % 30);
    Image sheet = MakeImage(w, h, MAGENTA);
    const int density = 1 + static_cast<int>(random() % 6); // in tenths
    for (auto& pixel : sheet.argb)
      if (static_cast<int>(random() % 10) < density)
        pixel = 0xFF000000 | (random() % 3 * 0x404040u);
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectSameAsModel(sheet, "", MAGENTA);
  }
}

TEST_F(EndToEnd, TheAnswerNamesTheBackground)
{
  // A transparent sheet: 256,0,0 wraps around to 0x00000000.
  Image sheet = Sheet({"tttt", "tab.", "tttt"});
  for (auto& pixel : sheet.argb)
    if (pixel == MAGENTA)
      pixel = 0xFF102030;
  ExpectSameAsModel(sheet, "256,0,0", 0x00000000);
  ExpectSameAsModel(sheet, " 16, 32 , 48", 0xFF102030);
  ExpectSameAsModel(sheet, "1,2", MAGENTA); // fewer than three pieces keep the default
}

// An answer that is not three numbers still means what it always did, and
// the dialogue stays byte for byte; one line on standard error says so and
// names the colour used.
TEST_F(EndToEnd, AnAnswerNotUnderstoodIsSaidOnStandardError)
{
  const Image sheet = Sheet({"tttt", "tab.", "tttt"});
  const struct {
    const char* answer;
    uint32_t colour;
    const char* named; // in the line on standard error; empty: no line
  } cases[] = {
      {"", MAGENTA, ""},
      {" 0, 128 ,64\t", 0xFF008040, ""}, // blanks around the numbers
      {"256,0,0", 0x00000000, ""},
      {"-1,$ff,%1", 0xFEFFFF01, ""}, // the signs and bases the numbers take
      {"#000000", MAGENTA, "#FF00FF"},
      {"transparent", MAGENTA, "#FF00FF"},
      {"0 0 0", MAGENTA, "#FF00FF"},
      {"abc", MAGENTA, "#FF00FF"},
      {"10,20", MAGENTA, "#FF00FF"},
      {"0,0,0,0", 0xFF000000, "#000000"}, // a fourth piece is ignored
      {"1.5,2,3", 0xFF010203, "#010203"},
      {"511,255,x", 0x00FFFF00, "#FFFF0000"},
      {",,", 0xFF000000, "#000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    std::string err;
    ExpectSameAsModel(sheet, c.answer, c.colour, &err);
    EXPECT_EQ(err, *c.named ? "\"sheet.png\": answer not understood (R,G,B, or empty for the default); background " +
                                  std::string(c.named) + " is used\n"
                            : "");
  }
}

TEST_F(EndToEnd, AGreySheetWithTheDefaultColourFinishes)
{
  // Magenta cannot be stored as grey: every pixel is content, one sprite.
  Image grey = MakeImage(3, 2, 0xFF555555);
  grey.argb[1] = 0xFF000000;
  EncodePng(dir / "grey.png", grey, PngLayout::Grey);
  const RunResult run = RunTool({"grey.png"}, "\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Announcement("grey.png", 1) + "sx: 0, sy: 0, ex: 2, ey: 1\r\n");
  EXPECT_EQ(DecodePng(dir / "grey_result.png"), grey);
}

TEST_F(EndToEnd, ANonImageIsSkippedAndDoesNotCount)
{
  WriteFileBytes(dir / "notes.txt", "not an image");
  EncodePng(dir / "a.png", Sheet({"a"}));
  const RunResult run = RunTool({"notes.txt", "missing.png", "a.png"}, "\n");
  // The dialogue is untouched; what was skipped is said on standard error,
  // and a file that is not there fails the run.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Announcement("a.png", 1) + "sx: 0, sy: 0, ex: 0, ey: 0\r\n");
  EXPECT_EQ(run.err, "\"notes.txt\": not an image, or damaged; skipped\n\"missing.png\": no such file in " +
                         fs::canonical(dir.path()).string() +
                         "; relative paths are taken there: use --out . to work in the current folder\n");
}

TEST_F(EndToEnd, SuccessiveImagesTakeSuccessiveAnswerLines)
{
  EncodePng(dir / "one.png", Sheet({"a."}));
  fs::create_directory(dir / "sub");
  EncodePng(dir / "sub" / "two.png", Sheet({"b"}));
  const RunResult run = RunTool({"one.png", "sub/two.png"}, "0,0,0\r\n\nleft over\n");
  EXPECT_EQ(run.status, 0);
  // Black is not the background of one.png, so the magenta pixel is content too.
  EXPECT_EQ(run.out, Announcement("one.png", 1) + "sx: 0, sy: 0, ex: 1, ey: 0\r\n" + Announcement("two.png", 2) +
                         "sx: 0, sy: 0, ex: 0, ey: 0\r\n");
  EXPECT_TRUE(fs::exists(dir / "one_result.png"));
  EXPECT_TRUE(fs::exists(dir / "two_result.png")); // results land in the program's directory
}

// Characters past U+FFFF (an alien, U+1F47E; a CJK ideograph, U+20000) are
// shown as UTF-8, one four-byte sequence each, in the dialogue; so are the
// names of sheets taken side by side.
TEST_F(EndToEnd, NamesPastTheBasicPlaneAreShownAsUtf8)
{
  const std::string alien = "\xF0\x9F\x91\xBE", ideograph = "\xF0\xA0\x80\x80";
  EncodePng(dir / (alien + ".png"), Sheet({"a"}));
  EncodePng(dir / ("x" + ideograph + "y.png"), Sheet({"b"}));
  const RunResult run = RunTool({alien + ".png", "x" + ideograph + "y.png"}, "\n\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string cut = "sx: 0, sy: 0, ex: 0, ey: 0\r\n";
  EXPECT_EQ(run.out, Announcement(alien + ".png", 1) + cut + Announcement("x" + ideograph + "y.png", 2) + cut);
  const RunResult jobs = RunTool({"-j", "2", "-b", "255,0,255", alien + ".png", "x" + ideograph + "y.png"}, "");
  EXPECT_EQ(jobs.out, "Bild \"" + alien + ".png\" (1)\r\n" + cut + "Bild \"x" + ideograph + "y.png\" (2)\r\n" + cut);
}

TEST_F(EndToEnd, RelativePathsAreTakenInTheProgramsDirectory)
{
  EncodePng(dir / "a.png", Sheet({"a"}));
  TempDir elsewhere;
  RunOptions options;
  options.workingDirectory = elsewhere.path();
  const RunResult run = RunTool({"a.png"}, "\n", options);
  EXPECT_EQ(run.out, Announcement("a.png", 1) + "sx: 0, sy: 0, ex: 0, ey: 0\r\n");
  EXPECT_TRUE(fs::exists(dir / "a_result.png"));
  EXPECT_FALSE(fs::exists(elsewhere / "a_result.png"));
}

TEST_F(EndToEnd, EndOfInputAtThePromptEndsTheRun)
{
  EncodePng(dir / "a.png", Sheet({"a"}));
  for (const std::string input : {"", "255,0,255"}) {
    const RunResult run = RunTool({"a.png", "a.png"}, input);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, Announcement("a.png", 1));
    EXPECT_EQ(run.err, "Error reading from stream");
  }
}

TEST_F(EndToEnd, AConsoleThatTakesNoBytesEndsTheRun)
{
  EncodePng(dir / "a.png", Sheet({"a"}));
  struct Case {
    const char* name;
    const char* prefix;
    const char* output;
  } cases[] = {
      {"standard output closed", "", ">&-"},
      // The pipe's read end is closed before the tool starts.
      {"a pipe whose reader has gone", R"(perl -e 'pipe(R, W); close R; open(STDOUT, ">&", \*W); exec @ARGV' --)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.prefix = c.prefix;
    options.output = c.output;
    const RunResult run = RunTool({"a.png"}, "\n", options);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Error writing to stream");
    EXPECT_FALSE(fs::exists(dir / "a_result.png"));
  }
}

// A small JPEG whose frame header claims 65500 x 65500 pixels, cut off right
// after its scan header: libjpeg would "decode" it as grey.
std::string HugeJpeg()
{
  std::string bytes = ReadFileBytes(DataFile("jpeg/hopper_gray.jpg"));
  const size_t frame = bytes.find("\xFF\xC0");
  bytes[frame + 5] = bytes[frame + 7] = '\xFF';
  bytes[frame + 6] = bytes[frame + 8] = '\xDC';
  return bytes.substr(0, bytes.find("\xFF\xDA") + 20);
}

// A PNG whose header claims 1,000,000 x 1,000,000 RGBA pixels.
std::string HugePng()
{
  return std::string("\x89PNG\r\n\x1A\n", 8) +
         PngChunk("IHDR", std::string("\x00\x0F\x42\x40\x00\x0F\x42\x40\x08\x06\x00\x00\x00", 13)) +
         PngChunk("IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8)) + PngChunk("IEND", "");
}

TEST_F(EndToEnd, ImagesClaimingTooManyPixelsAreRefusedAndTheRunGoesOn)
{
  WriteFileBytes(dir / "huge.jpg", HugeJpeg());
  WriteFileBytes(dir / "huge.png", HugePng());
  EncodePng(dir / "a.png", Sheet({"a"}));
  const RunResult run = RunTool({"huge.jpg", "huge.png", "a.png"}, "\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Announcement("a.png", 1) + "sx: 0, sy: 0, ex: 0, ey: 0\r\n");
  EXPECT_EQ(run.err, "\"huge.jpg\": 65500 x 65500 pixels, more than the 268435456 this tool takes; skipped\n"
                     "\"huge.png\": 1000000 x 1000000 pixels, more than the 268435456 this tool takes; skipped\n");
  EXPECT_TRUE(fs::exists(dir / "a_result.png"));
}

// Results are limited by the pages that would be written: a layout that
// packs what a strip could not hold is not refused, a page no PNG reader
// would take back is never written, and such a PNG given to the tool is
// refused saying which limit it passes.
TEST_F(EndToEnd, ResultsAreLimitedByThePagesWritten)
{
  // 200 bars of 100 x 1 and one line 1000 tall: as a strip 20201 x 1000.
  Image thin = MakeImage(102, 1000, MAGENTA);
  for (int y = 0; y < 1000; ++y)
    thin.argb[static_cast<size_t>(y) * 102 + 101] = 0xFF000000;
  for (int y = 0; y < 400; y += 2)
    for (int x = 0; x < 100; ++x)
      thin.argb[static_cast<size_t>(y) * 102 + static_cast<size_t>(x)] = 0xFF000000;
  EncodePng(dir / "thin.png", thin);
  // 317 x 317 dots: with --pad 9 a strip 1004881 wide.
  Image dots = MakeImage(634, 634, MAGENTA);
  for (int y = 0; y < 634; y += 2)
    for (int x = 0; x < 634; x += 2)
      dots.argb[static_cast<size_t>(y) * 634 + static_cast<size_t>(x)] = 0xFF000000;
  EncodePng(dir / "dots.png", dots);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err; // empty: a line naming what was written
  } cases[] = {
      {{"--max-pixels", "1000000", "thin.png"},
       1,
       "\"thin.png\": the result would reach 1011000 pixels, more than the 1000000 this tool makes; nothing "
       "written\n"},
      {{"--max-pixels", "1000000", "--layout", "packed", "thin.png"}, 0, ""},
      {{"--pad", "9", "--layout", "packed", "dots.png"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + c.args.front());
    std::vector<std::string> args = {"-b", "255,0,255", "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunTool(args, "");
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err);
    }
  }
  // What was written reads back.
  const Image packed = DecodePng(dir / "dots_result.png");
  EXPECT_LE(packed.width, 1000000);

  // A strip wider than libpng reads by default is written, as a strip of
  // the sheet's sprites always was, with a note; the tool reads it back.
  const RunResult wide = RunTool({"-b", "255,0,255", "--pad", "9", "dots.png"}, "");
  EXPECT_EQ(wide.status, 0);
  EXPECT_NE(wide.err.find("\"dots.png\": the result is 1004881 pixels wide, wider than many PNG readers take "
                          "(1000000, libpng's default); --layout packed or --max-width lays it out in rows\n"),
            std::string::npos)
      << wide.err;
  fs::rename(dir / "dots_result.png", dir / "strip.png");
  const RunResult back = RunTool({"-b", "255,0,255", "--quiet", "strip.png"}, "");
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(fs::exists(dir / "strip_result.png"));
}

// --max-pixels bounds the sheet too: every decoder refuses a sheet of more
// pixels from its header, with the line of a sheet past the built-in limit,
// and takes one of exactly that many.
TEST_F(EndToEnd, MaxPixelsRefusesLargerSheetsBeforeDecodingThem)
{
  EncodePng(dir / "a.png", Sheet({"a"}));
  struct Case {
    std::string file; // in tests/data
    int width, height;
  } cases[] = {
      {"png/basn6a08.png", 32, 32}, // read without libpng
      {"png/basn0g08.png", 32, 32}, // read by libpng
      {"jpeg/hopper.jpg", 128, 128},
      {"bmp/bmpsuite/g/rgb24.bmp", 127, 64},
      {"tga/image-rs/top_left.tga", 75, 70},
      {"gif/sheet.gif", 12, 8},
      {"webp/lossy.webp", 12, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string name = fs::path(c.file).filename().string();
    fs::copy_file(DataFile(c.file), dir / name, fs::copy_options::overwrite_existing);
    const int64_t pixels = int64_t{c.width} * c.height;
    RunResult run = RunTool({"-b", "255,0,255", "--max-pixels", std::to_string(pixels - 1), name, "a.png"}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "\"" + name + "\": " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                           " pixels, more than the " + std::to_string(pixels - 1) + " this tool takes; skipped\n");
    EXPECT_EQ(run.out, "Bild \"a.png\" (1)\r\nsx: 0, sy: 0, ex: 0, ey: 0\r\n");
    run = RunTool({"-b", "255,0,255", "--max-pixels", std::to_string(pixels), name}, "");
    EXPECT_EQ(run.out.rfind("Bild \"" + name + "\" (1)\r\n", 0), 0u) << run.err;
  }
  // A header claiming 16384 x 16384 pixels, the built-in limit, is refused
  // before the gigabyte its pixels would take is asked for.
  WriteFileBytes(dir / "claim.png",
                 std::string("\x89PNG\r\n\x1A\n", 8) +
                     PngChunk("IHDR", std::string("\x00\x00\x40\x00\x00\x00\x40\x00\x08\x06\x00\x00\x00", 13)) +
                     PngChunk("IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8)) + PngChunk("IEND", ""));
  RunOptions options;
  options.prefix = ResourceLimits(300000);
  const RunResult run = RunTool({"-b", "255,0,255", "--max-pixels", "1000", "claim.png"}, "", options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "\"claim.png\": 16384 x 16384 pixels, more than the 1000 this tool takes; skipped\n");
}

// A progressive JPEG whose first scan comes again and again: each scan
// passes over the whole image, so many cost time out of all proportion.
std::string ManyScanJpeg(int scans)
{
  const std::string bytes = ReadFileBytes(DataFile("jpeg/progressive_test.jpg"));
  const size_t start = bytes.find("\xFF\xDA");
  size_t end = start + 2;
  while (!(bytes[end] == '\xFF' && bytes[end + 1] != '\0' && (bytes[end + 1] < '\xD0' || bytes[end + 1] > '\xD7')))
    ++end;
  std::string scan = bytes.substr(start, end - start), repeated;
  for (int i = 0; i < scans; ++i)
    repeated += scan;
  return bytes.substr(0, start) + repeated + bytes.substr(end);
}

TEST_F(EndToEnd, AJpegOfTooManyScansIsRefusedAndTheRunGoesOn)
{
  WriteFileBytes(dir / "many.jpg", ManyScanJpeg(1001));
  EncodePng(dir / "a.png", Sheet({"a"}));
  RunOptions options;
  options.prefix = ResourceLimits(3000000);
  const RunResult run = RunTool({"many.jpg", "a.png"}, "\n", options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "\"many.jpg\": more than the 1000 scans this tool takes; skipped\n");
  EXPECT_EQ(run.out, Announcement("a.png", 1) + "sx: 0, sy: 0, ex: 0, ey: 0\r\n");
}

// Only the first three pieces of an answer matter: a line of millions of
// commas is read and parsed in memory proportional to the line.
TEST_F(EndToEnd, AHugeAnswerTakesMemoryInProportion)
{
  EncodePng(dir / "a.png", Sheet({"a"}));
  RunOptions options;
  options.prefix = ResourceLimits(300000);
  const RunResult run = RunTool({"a.png"}, std::string(20'000'000, ',') + "\n", options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "\"a.png\": answer not understood (R,G,B, or empty for the default); background #000000 is used\n");
  EXPECT_TRUE(fs::exists(dir / "a_result.png"));
}

// The same sheet as PNG, GIF and lossless WebP cuts into the same strip.
TEST_F(EndToEnd, GifAndWebPSheetsCutLikeThePng)
{
  const std::vector<uint32_t> colours = {MAGENTA, 0xFF102030, 0xFF405060, 0xFFA0B0C0};
  const std::vector<std::string> rows = {"..1..2", ".11..2", "......", "3333.."};
  Image sheet = MakeImage(6, 4, MAGENTA);
  GifFrame frame{0, 0, 6, 4, {}};
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const int index = rows[y][x] == '.' ? 0 : rows[y][x] - '0';
      frame.indices.push_back(static_cast<uint8_t>(index));
      sheet.argb[y * 6 + x] = colours[static_cast<size_t>(index)];
    }
  EncodePng(dir / "sheet.png", sheet);
  WriteFileBytes(dir / "sheet.gif", EncodeGif(6, 4, colours, {frame}));
  WriteFileBytes(dir / "sheet.webp", EncodeWebP(sheet, WebPKind::Lossless));
  // Each result is sheet_result.png in out/: read before the next run.
  const fs::path out = dir / "out";
  std::string pngLines;
  Image pngStrip;
  for (const char* name : {"sheet.png", "sheet.gif", "sheet.webp"}) {
    SCOPED_TRACE(name);
    const RunResult run = RunTool({"--background", "255,0,255", "--out", out.string(), (dir / name).string()}, "");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string lines = run.out.substr(run.out.find("\r\n") + 2); // after the announcement
    const Image strip = DecodePng(out / "sheet_result.png");
    if (pngLines.empty())
      pngLines = lines, pngStrip = strip;
    EXPECT_EQ(lines, pngLines);
    EXPECT_EQ(strip, pngStrip);
  }
  EXPECT_EQ(std::count(pngLines.begin(), pngLines.end(), '\n'), 3); // three sprites
}

TEST_F(EndToEnd, AnAllBackgroundSheetWritesNoFile)
{
  EncodePng(dir / "empty.png", MakeImage(4, 4, MAGENTA));
  WriteFileBytes(dir / "empty_result.png", "earlier result");
  const RunResult run = RunTool({"empty.png"}, "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Announcement("empty.png", 1));
  EXPECT_EQ(run.err, "\"empty.png\": no sprites; nothing written\n");
  EXPECT_EQ(ReadFileBytes(dir / "empty_result.png"), "earlier result");
}

// Sprite lines leave in batches, but never after a later line on standard
// error: read from one pipe, the two streams come in the order they were
// written, one sheet after another and with sheets cut side by side alike.
TEST_F(EndToEnd, StandardOutputAndErrorKeepTheirOrderInOnePipe)
{
  const Image a = Sheet({"a.b.c", "a...c"});
  const Image last = Sheet({"..d", ".dd"});
  EncodePng(dir / "a.png", a);
  EncodePng(dir / "empty.png", MakeImage(4, 4, MAGENTA));
  EncodePng(dir / "c.png", last);
  fs::create_directory(dir / "c_result.png"); // its lines, then an error
  const std::string aLines = CutModel(a, MAGENTA).lines, cLines = CutModel(last, MAGENTA).lines;
  const std::string empty = "\"empty.png\": no sprites; nothing written\n";
  const auto line = [](const std::string& name, int number) {
    return "Bild \"" + name + "\" (" + std::to_string(number) + ")\r\n";
  };
  const struct {
    std::vector<std::string> options;
    std::string input;
    std::string expected;
  } cases[] = {
      {{}, "\n\n\n",
       Announcement("a.png", 1) + aLines + Announcement("empty.png", 2) + empty + Announcement("c.png", 3) + cLines},
      {{"--background", "255,0,255", "--jobs", "2"}, "",
       line("a.png", 1) + aLines + line("empty.png", 2) + empty + line("c.png", 3) + cLines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "one at a time" : "side by side");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"a.png", "empty.png", "c.png"});
    // Both streams into one pipe, as a terminal or "2>&1 | less" has them.
    RunOptions options;
    options.prefix = "set -o pipefail;";
    options.output = "2>&1 | cat >'" + (dir / "both.txt").string() + "'";
    const RunResult run = RunTool(args, c.input, options);
    EXPECT_EQ(run.status, 1);
    const std::string both = ReadFileBytes(dir / "both.txt");
    EXPECT_EQ(both.substr(0, c.expected.size()), c.expected);
    EXPECT_EQ(both.find("cannot write \"c_result.png\": "), c.expected.size()) << both;
  }
}

TEST_F(EndToEnd, AResultThatCannotBeCreatedIsReportedAndTheRunGoesOn)
{
  // The result's name is taken by a directory, so nothing can be written there.
  EncodePng(dir / "a.png", Sheet({"a"}));
  EncodePng(dir / "b.png", Sheet({"b"}));
  fs::create_directory(dir / "a_result.png");
  const RunResult run = RunTool({"a.png", "b.png"}, "\n\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("cannot write \"a_result.png\": ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  EXPECT_TRUE(fs::exists(dir / "b_result.png"));
  EXPECT_FALSE(HasTemporaryFiles(dir.path()));
}

// A result cut short by the file size limit is reported with its cause, and
// the run goes on (it used to end the run with status 255).
TEST_F(EndToEnd, AWriteThatFailsPartWayKeepsTheEarlierResult)
{
  // Noise compresses badly, so the result outgrows a 1-block file size limit.
  std::mt19937 random(7);
  Image noisy = MakeImage(200, 200, 0);
  for (auto& pixel : noisy.argb)
    pixel = 0xFF000000 | (random() & 0xFFFFFF);
  EncodePng(dir / "big.png", noisy);
  WriteFileBytes(dir / "big_result.png", "earlier result");
  RunOptions options;
  options.prefix = "ulimit -f 2;";
  EncodePng(dir / "a.png", Sheet({"a"}));
  const RunResult run = RunTool({"big.png", "a.png"}, "\n\n", options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "cannot write \"big_result.png\": File too large\n");
  EXPECT_EQ(ReadFileBytes(dir / "big_result.png"), "earlier result");
  EXPECT_TRUE(fs::exists(dir / "a_result.png"));
  EXPECT_FALSE(HasTemporaryFiles(dir.path()));
}

} // namespace
} // namespace test
