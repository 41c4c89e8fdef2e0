// The command-line options, run as a user runs them.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "core/atlas/atlas.h"
#include "tests/cut_model.h"
#include "tests/json_reader.h"
#include "tests/test_support.h"

namespace test {
namespace {

constexpr uint32_t MAGENTA = 0xFFFF00FF;

void Fill(Image& image, int x0, int y0, int w, int h, uint32_t colour)
{
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      image.argb[static_cast<size_t>(y) * image.width + x] = colour;
}

// Three separate sprites on magenta: 3 x 5, 4 x 9 (with a hole), 2 x 5.
Image ThreeSprites(uint32_t background = MAGENTA)
{
  Image sheet = MakeImage(20, 12, background);
  Fill(sheet, 1, 1, 3, 5, 0xFF110000);
  Fill(sheet, 6, 2, 4, 9, 0x80002200);
  sheet.argb[5 * 20 + 7] = background;
  Fill(sheet, 12, 3, 2, 5, 0xFF000033);
  return sheet;
}

class Options : public ::testing::Test {
protected:
  TempDir dir;
  fs::path tool = InstallTool(dir.path());

  RunResult RunTool(const std::vector<std::string>& args, RunOptions options = {})
  {
    options.closeInput = options.input.empty(); // options that answer must not read
    return RunProgram(tool, args, options);
  }
};

TEST_F(Options, BackgroundAnswersWithoutAskingOrReading)
{
  EncodePng(dir / "sheet.png", ThreeSprites());
  const RunResult run = RunTool({"--background", "255,0,255", "sheet.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Bild \"sheet.png\" (1)\r\n"
                     "sx: 0, sy: 0, ex: 2, ey: 4\r\n"
                     "sx: 0, sy: 0, ex: 3, ey: 8\r\n"
                     "sx: 0, sy: 0, ex: 1, ey: 4\r\n");
  EXPECT_EQ(DecodePng(dir / "sheet_result.png").width, 11);
}

TEST_F(Options, AutoBackgroundTakesTheTopLeftPixelAlphaIncluded)
{
  EncodePng(dir / "sheet.png", ThreeSprites(0x00ABCDEF));
  const RunResult run = RunTool({"--background", "auto", "sheet.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Image result = DecodePng(dir / "sheet_result.png");
  EXPECT_EQ(result.width, 11);
  EXPECT_EQ(result.at(4, 0), 0x00ABCDEFu); // the gap keeps the sheet's own background
}

TEST_F(Options, OutTakesPathsFromTheCurrentDirectory)
{
  TempDir work;
  fs::create_directory(work / "in");
  EncodePng(work / "in" / "sheet.png", ThreeSprites());
  RunOptions options;
  options.workingDirectory = work.path();
  const RunResult run = RunTool({"--background=255,0,255", "--out", "made/here", "in/sheet.png"}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(work / "made" / "here" / "sheet_result.png"));
  EXPECT_FALSE(fs::exists(dir / "sheet_result.png"));
}

TEST_F(Options, JsonAndSplitDescribeEveryFrameOfTheResult)
{
  const Image sheet = ThreeSprites();
  EncodePng(dir / "sheet.png", sheet);
  const RunResult run = RunTool({"--background", "255,0,255", "--json", "--split", "sheet.png"});
  ASSERT_EQ(run.status, 0) << run.err;

  const Image result = DecodePng(dir / "sheet_result.png");
  const auto atlas = JsonReader(ReadFileBytes(dir / "sheet_result.json")).Parse();
  ASSERT_TRUE(atlas);
  const Json& meta = (*atlas)["meta"];
  EXPECT_EQ(meta["image"].text, "sheet_result.png");
  EXPECT_EQ(meta["format"].text, "RGBA8888");
  EXPECT_EQ(meta["size"].Int("w"), result.width);
  EXPECT_EQ(meta["size"].Int("h"), result.height);
  EXPECT_EQ(meta["sheetSize"].Int("w"), 20);

  const auto& frames = (*atlas)["frames"].members;
  ASSERT_EQ(frames.size(), 3u);
  const char* names[] = {"sheet_0000", "sheet_0001", "sheet_0002"};
  const int sheetX[] = {1, 6, 12}, strip[] = {5, 0, 9}; // extraction order; tallest first in the strip
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& [name, f] = frames[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(name, names[i]);
    const Json &frame = f["frame"], &rect = f["sheetRect"];
    EXPECT_EQ(frame.Int("x"), strip[i]);
    EXPECT_EQ(rect.Int("x"), sheetX[i]);
    EXPECT_FALSE(f["rotated"].boolean);
    EXPECT_EQ(f["sourceSize"].Int("w"), frame.Int("w"));
    const Image inResult = Crop(result, frame.Int("x"), frame.Int("y"), frame.Int("w"), frame.Int("h"));
    EXPECT_EQ(inResult, Crop(sheet, rect.Int("x"), rect.Int("y"), rect.Int("w"), rect.Int("h")));
    EXPECT_EQ(inResult, DecodePng(dir / (name + ".png")));
  }
}

TEST_F(Options, ConnectEightJoinsCornersAndMinAreaDropsSpecks)
{
  Image sheet = MakeImage(8, 6, MAGENTA);
  sheet.argb[0] = sheet.argb[8 + 1] = 0xFF000000;           // a diagonal pair
  sheet.argb[3 * 8 + 6] = 0xFF000000;                       // a speck
  Fill(sheet, 3, 4, 2, 2, 0xFF101010);                      // a 2 x 2 block
  EncodePng(dir / "sheet.png", sheet);

  RunResult run = RunTool({"--background", "255,0,255", "--connect", "8", "sheet.png"});
  EXPECT_EQ(run.out, "Bild \"sheet.png\" (1)\r\n"
                     "sx: 0, sy: 0, ex: 1, ey: 1\r\n"
                     "sx: 3, sy: 0, ex: 3, ey: 0\r\n"
                     "sx: 0, sy: 0, ex: 1, ey: 1\r\n");

  run = RunTool({"--background", "255,0,255", "--min-area", "3", "sheet.png"});
  EXPECT_EQ(run.out, "Bild \"sheet.png\" (1)\r\nsx: 0, sy: 0, ex: 1, ey: 1\r\n");
  EXPECT_EQ(DecodePng(dir / "sheet_result.png"), Crop(sheet, 3, 4, 2, 2));
}

TEST_F(Options, AlphaBackgroundIgnoresTheColourOfTransparentPixels)
{
  Image sheet = MakeImage(6, 3, 0x00000000);
  sheet.argb[1] = 0x00FF0000; // transparent red: background too
  sheet.argb[6 + 3] = 0xFF00FF00;
  EncodePng(dir / "sheet.png", sheet);
  const RunResult run = RunTool({"--background", "256,0,0", "--alpha-background", "sheet.png"});
  EXPECT_EQ(run.out, "Bild \"sheet.png\" (1)\r\nsx: 0, sy: 0, ex: 0, ey: 0\r\n");
  EXPECT_EQ(DecodePng(dir / "sheet_result.png"), MakeImage(1, 1, 0xFF00FF00));
}

TEST_F(Options, PadAndTransparentShapeTheResult)
{
  EncodePng(dir / "sheet.png", ThreeSprites());
  const RunResult run = RunTool({"--background", "255,0,255", "--pad", "3", "--transparent", "sheet.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Image result = DecodePng(dir / "sheet_result.png");
  EXPECT_EQ(result.width, 4 + 3 + 3 + 3 + 2);
  EXPECT_EQ(result.at(4, 0), 0u);          // the padding, now transparent
  EXPECT_EQ(result.at(1, 3), 0u);          // the hole in the tall sprite, too
  EXPECT_EQ(result.at(7, 0), 0xFF110000u); // the first 5-high sprite after 3 columns
}

// --transparent clears what the cut counted as background (the tolerance,
// the alpha threshold and a transparent border included), in the result and
// the split files; =outside only what a fill from each frame's edge reaches.
TEST_F(Options, TransparentClearsWhatTheCutCountsAsBackground)
{
  // A card on a sheet with near-white noise: K ink, B the background, N
  // within 8 of it, A nearly transparent; its face (B N at the left of the
  // second row) is enclosed by ink. A 1 x 1 sprite stands to its right.
  const std::vector<std::string> card = {"KKKKB", "KBNKA", "KKKKK", "NKBBB"};
  struct Case {
    uint32_t background, a; // B's and A's colour
    std::vector<std::string> args;
    std::vector<std::string> page; // '0': 0x00000000
  } cases[] = {
      {0xFFFAFAFA, 0x10FFFFFF, {"-b", "250,250,250", "--transparent"},
       {"KKKK00K", "K0NKA00", "KKKKK00", "NK00000"}},
      {0xFFFAFAFA, 0x10FFFFFF, {"-b", "250,250,250", "--transparent=all", "--tolerance", "8"},
       {"KKKK00K", "K00KA00", "KKKKK00", "0K00000"}},
      {0xFFFAFAFA, 0x10FFFFFF, {"-b", "250,250,250", "--transparent=outside"},
       {"KKKK00K", "KBNKA00", "KKKKK00", "NK00000"}},
      {0xFFFAFAFA, 0x10FFFFFF, {"-b", "250,250,250", "--transparent=outside", "--tolerance", "8"},
       {"KKKK00K", "KBNKA00", "KKKKK00", "0K00000"}},
      {0xFFFAFAFA, 0x10FFFFFF, {"-b", "250,250,250", "--alpha-background=16", "--transparent"},
       {"KKKK00K", "K0NK000", "KKKKK00", "NK00000"}},
      {0xFFFAFAFA, 0x10FFFFFF, {"-b", "250,250,250", "--pad", "0", "--extrude", "1", "--alpha-background=16",
                                "--tolerance", "8", "--transparent=outside"},
       {"KKKKK00KKK", "KKKKK00KKK", "KKBNK00KKK", "KKKKKKK000", "00K0000000", "00K0000000"}},
      // A transparent border makes every fully transparent pixel background.
      {0x00000000, 0x00FFFFFF, {"-b", "auto", "--transparent"}, {"KKKK00K", "K0NK000", "KKKKK00", "NK00000"}},
      {0x00000000, 0x00FFFFFF, {"-b", "auto", "--transparent=outside"}, {"KKKK00K", "KBNK000", "KKKKK00", "NK00000"}},
      // Grid frames the same way: the cell is the card's box.
      {0xFFFAFAFA, 0x10FFFFFF, {"-b", "250,250,250", "--grid", "5x4", "--grid-offset", "1,1", "--tolerance", "8",
                                "--transparent=outside"},
       {"KKKK0", "KBNKA", "KKKKK", "0K000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + c.args[1]);
    auto colour = [&](char ch) {
      switch (ch) {
      case 'K': return 0xFF203040u;
      case 'B': return c.background;
      case 'N': return 0xFFFCF6FAu;
      case 'A': return c.a;
      default: return 0u;
      }
    };
    Image sheet = MakeImage(9, 6, c.background);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x)
        sheet.argb[static_cast<size_t>(y + 1) * 9 + 1 + x] = colour(card[y][x]);
    sheet.argb[9 + 7] = colour('K');
    EncodePng(dir / "sheet.png", sheet);
    for (const char* name : {"sheet_result.png", "sheet_0000.png", "sheet_0001.png"})
      fs::remove(dir / name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-q", "--split", "sheet.png"});
    const RunResult run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    Image page = MakeImage(static_cast<int>(c.page[0].size()), static_cast<int>(c.page.size()), 0);
    for (size_t y = 0; y < c.page.size(); ++y)
      for (size_t x = 0; x < c.page[y].size(); ++x)
        page.argb[y * page.width + x] = colour(c.page[y][x]);
    EXPECT_EQ(DecodePng(dir / "sheet_result.png"), page);
    // The split card is its frame in the page (past any extrusion).
    const int e = c.page.size() == 6 ? 1 : 0;
    EXPECT_EQ(DecodePng(dir / "sheet_0000.png"), Crop(page, e, e, 5, 4));
  }
}

// --filter reaches the libGDX page, the one format we write that names a
// filter; the other formats are the same bytes whatever the filter.
TEST_F(Options, FilterNamesTheLibGdxPagesFilterAlone)
{
  EncodePng(dir / "sheet.png", ThreeSprites());
  auto written = [&](const std::vector<std::string>& filter) {
    std::vector<std::string> args = {"-q", "-b", "255,0,255"};
    for (const AtlasFormat& f : AtlasFormats())
      args.insert(args.end(), {"--format", f.name});
    args.insert(args.end(), filter.begin(), filter.end());
    args.push_back("sheet.png");
    const RunResult run = RunTool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> files;
    for (const AtlasFormat& f : AtlasFormats())
      files[f.name] = ReadFileBytes(dir / (std::string("sheet_result") + f.ending));
    return files;
  };
  const auto plain = written({}), nearest = written({"--filter", "nearest"}), linear = written({"--filter=linear"});
  EXPECT_EQ(nearest, plain);
  const std::string head = "\nsheet_result.png\nsize: 11, 9\nformat: RGBA8888\nfilter: Nearest, Nearest\nrepeat: none\n";
  ASSERT_EQ(plain.at("libgdx").rfind(head, 0), 0u) << plain.at("libgdx");
  auto expected = plain;
  expected["libgdx"].replace(head.find("Nearest"), 16, "Linear, Linear");
  EXPECT_EQ(linear, expected);
}

TEST_F(Options, RandomSheetsMatchTheModelUnderEveryCutOption)
{
  std::mt19937 random(1217);
  // The later rounds add pixels near the background and partly transparent
  // ones, for the tolerance and the alpha threshold.
  for (int round = 0; round < 36; ++round) {
    const bool graded = round >= 24;
    ModelOptions model;
    model.eightConnected = round % 2;
    model.alphaIsBackground = round % 3 == 0;
    model.alphaThreshold = graded ? round % 4 * 60 : 0;
    model.tolerance = graded ? round % 5 * 20 : 0;
    model.minArea = round % 4;
    model.pad = round % 5;
    std::vector<std::string> args = {"--background", "255,0,255", "--connect", model.eightConnected ? "8" : "4",
                                     "--min-area", std::to_string(model.minArea), "--pad", std::to_string(model.pad)};
    if (model.alphaIsBackground)
      args.push_back("--alpha-background=" + std::to_string(model.alphaThreshold));
    if (model.tolerance)
      args.push_back("--tolerance=" + std::to_string(model.tolerance));
    args.push_back("sheet.png");

    Image sheet = MakeImage(1 + static_cast<int>(random() % 40), 1 + static_cast<int>(random() % 30), MAGENTA);
    for (auto& pixel : sheet.argb) {
      const auto r = random() % 10;
      if (r < 3)
        pixel = 0xFF000000 | (random() % 3 * 0x404040u);
      else if (r == 3)
        pixel = random() % 2 ? 0x00123456 : 0x00000000; // transparent, of some colour
      else if (graded && r == 4)
        pixel = MAGENTA - static_cast<uint32_t>(random() % 50) * 0x010000; // nearly the background
      else if (graded && r == 5)
        pixel = static_cast<uint32_t>(random() % 256) << 24 | 0x00305070; // partly transparent
    }
    EncodePng(dir / "sheet.png", sheet);
    fs::remove(dir / "sheet_result.png");
    SCOPED_TRACE("round " + std::to_string(round));
    const RunResult run = RunTool(args);
    const ModelResult expected = CutModel(sheet, MAGENTA, model);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Bild \"sheet.png\" (1)\r\n" + expected.lines);
    if (expected.strip.width == 0)
      EXPECT_FALSE(fs::exists(dir / "sheet_result.png"));
    else
      EXPECT_EQ(DecodePng(dir / "sheet_result.png"), expected.strip);
  }
}

// Lines on standard error say what the tool chose and did: the colour auto
// and topleft found, a page wider than many GPUs take, and the files
// written (with --out, or when standard error is a terminal, every name
// after the directory it went to), the grid --grid auto found and cells
// dropped past the sheet's edge. --quiet drops them all.
TEST_F(Options, StandardErrorNamesTheColourFoundWidePagesAndTheFilesWritten)
{
  EncodePng(dir / "three.png", ThreeSprites(0x00ABCDEF));
  Image wide = MakeImage(16385, 1, 0xFF000000);
  wide.argb[10000] = MAGENTA; // two sprites, 10000 and 6384 pixels wide
  EncodePng(dir / "wide.png", wide);
  Image dots = MakeImage(19, 1, MAGENTA);
  for (int x = 0; x < 19; x += 2)
    dots.argb[static_cast<size_t>(x)] = 0xFF000000; // ten sprites
  EncodePng(dir / "dots.png", dots);
  const std::string note = "\"wide.png\": the result is 16385 pixels wide, wider than many GPUs take (16384); "
                           "--layout packed or --max-width lays it out in rows\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-b", "auto", "three.png"}, "\"three.png\": background #ABCDEF00 (auto)\n"},
      {{"-b", "topleft", "-o", "o", "--json", "three.png"},
       "\"three.png\": background #ABCDEF00 (topleft)\nwrote o/three_result.png, o/three_result.json\n"},
      {{"-b", "255,0,255", "-o", "o", "wide.png"}, note + "wrote o/wide_result.png\n"},
      {{"-b", "255,0,255", "wide.png"}, note},
      {{"-b", "255,0,255", "--pad", "0", "wide.png"}, ""},
      {{"-b", "255,0,255", "--layout", "rows", "--max-width", "16384", "wide.png"}, ""},
      {{"-b", "255,0,255", "-o", "o", "--split", "dots.png"},
       "wrote o/dots_result.png, o/dots_0000.png, o/dots_0001.png, o/dots_0002.png \u2026 and 7 more\n"},
      {{"-b", "255,0,255", "--grid", "5x1", "dots.png"}, "\"dots.png\": 1 cell reaches past the sheet's edge; dropped\n"},
      {{"-b", "255,0,255", "--grid", "auto", "dots.png"}, "\"dots.png\": grid 3x1, offset 0,0, gap 1,0\n"},
  };
  for (const auto& c : cases) {
    for (bool quiet : {false, true}) {
      std::vector<std::string> args = c.args;
      if (quiet)
        args.push_back("--quiet");
      SCOPED_TRACE(args[1] + " " + args.back() + (quiet ? " quiet" : ""));
      RunOptions options;
      options.workingDirectory = dir.path();
      const RunResult run = RunTool(args, options);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, quiet ? "" : c.err);
    }
  }

  // On a terminal (made by script), without --out: the files' directory is
  // the program's. Standard output goes to a file.
  const std::string here = fs::canonical(dir.path()).string();
  const std::string command = "cd '" + here + "' && ./spritestrip -b 255,0,255 three.png >out.txt </dev/null";
  RunOptions options; // script reads an empty pipe: it needs some standard input
  const RunResult terminal = RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, options);
  EXPECT_NE(terminal.out.find("wrote " + here + "/three_result.png\r\n"), std::string::npos) << terminal.out;
  const RunResult quiet = RunProgram("/usr/bin/script", {"-qec", command + " -q", "/dev/null"}, options);
  EXPECT_EQ(quiet.out.find("wrote"), std::string::npos) << quiet.out;
}

TEST_F(Options, UsageErrorsProcessNothing)
{
  EncodePng(dir / "sheet.png", ThreeSprites());
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--nope", "sheet.png"}, {"--connect", "5", "sheet.png"}, {"--pad", "-2", "sheet.png"}}) {
    const RunResult run = RunTool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(dir / "sheet_result.png"));
  }
}

// An empty value is no value: "--out=" would otherwise take the next
// argument as its directory. Each is one line naming the option.
TEST_F(Options, EmptyValuesAreUsageErrorsNamingTheOption)
{
  EncodePng(dir / "sheet.png", ThreeSprites());
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--out=", "sheet.png"}, "spritestrip: --out: takes DIR, not \"\"\n"},
      {{"sheet.png", "--out="}, "spritestrip: --out: takes DIR, not \"\"\n"},
      {{"--json=", "sheet.png"}, "spritestrip: --json: takes no value, not \"\"\n"},
      {{"--alpha-background=", "sheet.png"}, "spritestrip: --alpha-background: takes T, not \"\"\n"},
      {{"--transparent=", "sheet.png"}, "spritestrip: --transparent: takes WHERE, not \"\"\n"},
      {{"--from-atlas", "", "sheet.png"}, "spritestrip: --from-atlas: takes an atlas file, not \"\"\n"},
      {{"--from-atlas=", "sheet.png"}, "spritestrip: --from-atlas: takes FILE, not \"\"\n"},
      {{"--threads=", "sheet.png"}, "spritestrip: --threads: takes N, not \"\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const RunResult run = RunTool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.line);
    EXPECT_FALSE(fs::exists(dir / "sheet_result.png"));
  }
  // After "--" it is a file name like any.
  const RunResult file = RunTool({"-b", "255,0,255", "sheet.png", "--", "--out="});
  EXPECT_EQ(file.status, 1);
  EXPECT_NE(file.err.find("\"--out=\": no such file"), std::string::npos) << file.err;
}

// A value written after a space, to an option whose value can only follow
// "=", is a file to the parser: when no such file exists, the line says how
// to write the value. The sheet is cut all the same.
TEST_F(Options, AMissingFileThatLooksLikeAnOptionsValueSaysHowToWriteIt)
{
  EncodePng(dir / "sheet.png", ThreeSprites());
  // Without --out, relative names are looked for in the program's folder,
  // and the line for any other missing file says so.
  const auto missing = [&](const std::string& name) {
    return "\"" + name + "\": no such file in " + fs::canonical(dir.path()).string() +
           "; relative paths are taken there: use --out . to work in the current folder\n";
  };
  const std::string skipped = missing("8");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--alpha-background", "8"},
       "\"8\": no such file; to give --alpha-background a value, write --alpha-background=8\n"},
      {{"--transparent", "outside"},
       "\"outside\": no such file; to give --transparent a value, write --transparent=outside\n"},
      {{"--transparent", "all", "--alpha-background", "255"},
       "\"all\": no such file; to give --transparent a value, write --transparent=all\n"
       "\"255\": no such file; to give --alpha-background a value, write --alpha-background=255\n"},
      {{"--transparent", "8"}, skipped},             // not a value of --transparent
      {{"--alpha-background=8", "8"}, skipped},      // the value is given
      {{"8", "--alpha-background"}, skipped},        // before the option, not after
      {{"--", "--alpha-background", "8"}, missing("--alpha-background") + skipped},
  };
  for (const auto& [words, err] : cases) {
    std::vector<std::string> args = {"-b", "255,0,255"};
    args.insert(args.end(), words.begin(), words.end());
    args.push_back("sheet.png");
    SCOPED_TRACE(words[0] + " " + words[1]);
    const RunResult run = RunTool(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.out.rfind("Bild \"sheet.png\" (1)\r\n", 0), 0u);
  }
  // A file of that name is simply cut.
  EncodePng(dir / "8", ThreeSprites());
  const RunResult run = RunTool({"-b", "255,0,255", "--alpha-background", "8"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Bild \"8\" (1)\r\n", 0), 0u);
}

TEST_F(Options, HelpAndVersion)
{
  RunResult run = RunTool({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("Usage: spritestrip [OPTION]... FILE...\n", 0), 0u);
  for (const char* option : {"--background", "--out", "--json", "--split", "--connect", "--min-area",
                             "--alpha-background", "--pad", "--transparent", "--version"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  run = RunTool({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("spritestrip ", 0), 0u);
}

} // namespace
} // namespace test
