// --exact, --merge, --grid (fixed, found and counted), run as a user runs
// them.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "tests/cut_modes_model.h"
#include "tests/grid_sheets.h"
#include "tests/test_support.h"

namespace test {
namespace {

constexpr uint32_t MAGENTA = 0xFFFF00FF;
constexpr uint32_t INK = 0xFF000000;

void Fill(Image& image, int x0, int y0, int w, int h, uint32_t colour)
{
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      image.argb[static_cast<size_t>(y) * image.width + x] = colour;
}

// The atlas --json writes for the model's sprites, byte for byte.
std::string ExpectedAtlas(const ModesModelResult& model, int sheetWidth, int sheetHeight)
{
  auto rect = [](int x, int y, int w, int h) {
    return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + ", \"w\": " + std::to_string(w) +
           ", \"h\": " + std::to_string(h) + "}";
  };
  auto size = [](int w, int h) { return "{\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + "}"; };
  std::string json = "{\n  \"frames\": {";
  for (size_t i = 0; i < model.frames.size(); ++i) {
    const ModelFrame& f = model.frames[i];
    std::string name = std::to_string(i);
    name = "sheet_" + std::string(4 - std::min<size_t>(4, name.size()), '0') + name;
    json += std::string(i ? "," : "") + "\n    \"" + name + "\": {\n" +
            "      \"frame\": " + rect(f.stripX, 0, f.w, f.h) + ",\n" +
            "      \"rotated\": false,\n"
            "      \"trimmed\": false,\n"
            "      \"spriteSourceSize\": " + rect(0, 0, f.w, f.h) + ",\n" +
            "      \"sourceSize\": " + size(f.w, f.h) + ",\n" +
            "      \"sheetRect\": " + rect(f.sheetX, f.sheetY, f.w, f.h) + "\n    }";
  }
  return json + "\n  },\n  \"meta\": {\n" +
         "    \"app\": \"spritestrip\",\n"
         "    \"version\": \"" SPRITESTRIP_VERSION "\",\n"
         "    \"image\": \"sheet_result.png\",\n"
         "    \"format\": \"RGBA8888\",\n"
         "    \"size\": " + size(model.strip.width, model.strip.height) + ",\n" +
         "    \"scale\": \"1\",\n"
         "    \"sheet\": \"sheet.png\",\n"
         "    \"sheetSize\": " + size(sheetWidth, sheetHeight) + "\n  }\n}\n";
}

class CutModes : public ::testing::Test {
protected:
  TempDir dir;
  fs::path tool = InstallTool(dir.path());

  RunResult Cut(const Image& sheet, std::vector<std::string> args)
  {
    EncodePng(dir / "sheet.png", sheet);
    args.insert(args.begin(), {"--background", "255,0,255"});
    args.push_back("sheet.png");
    RunOptions options;
    options.closeInput = true;
    return RunProgram(tool, args, options);
  }

  // Every file a run wrote, by name, removed for the next run.
  std::map<std::string, std::string> TakeResults()
  {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("sheet_", 0) == 0) {
        files[name] = ReadFileBytes(entry.path());
        fs::remove(entry.path());
      }
    }
    return files;
  }
};

TEST_F(CutModes, RandomSheetsMatchTheModel)
{
  // Dense sheets are where a merged sprite's box cuts groups that do not
  // join it; sparse ones where distances above 0 matter.
  const struct {
    const char* name;
    std::vector<std::string> args;
    ModesModelOptions model;
    unsigned tenthsInk;
  } modes[] = {
      {"exact", {"--exact"}, {true, -1, false}, 2},
      {"exact 8", {"--exact", "--connect", "8"}, {true, -1, true}, 2},
      {"merge 0", {"--merge", "0"}, {false, 0, false}, 2},
      {"merge 2, 8", {"--merge", "2", "--connect", "8"}, {false, 2, true}, 2},
      {"exact merge 0", {"--exact", "--merge", "0"}, {true, 0, false}, 2},
      {"exact merge 1", {"--exact", "--merge", "1"}, {true, 1, false}, 2},
      {"merge 0, dense", {"--merge", "0"}, {false, 0, false}, 4},
      {"merge 1, dense, 8", {"--merge", "1", "--connect", "8"}, {false, 1, true}, 3},
      {"merge 3, sparse", {"--merge", "3"}, {false, 3, false}, 1},
      {"exact merge 2, sparse, 8", {"--exact", "--merge", "2", "--connect", "8"}, {true, 2, true}, 1},
  };
  std::mt19937 random(4242);
  for (const auto& mode : modes)
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(std::string(mode.name) + ", round " + std::to_string(round));
      Image sheet = MakeImage(1 + static_cast<int>(random() % 40), 1 + static_cast<int>(random() % 30), MAGENTA);
      for (auto& pixel : sheet.argb)
        if (random() % 10 < mode.tenthsInk)
          pixel = 0xFF000000 | (random() % 3 * 0x404040u);
      fs::remove(dir / "sheet_result.png");
      fs::remove(dir / "sheet_result.json");
      std::vector<std::string> args = mode.args;
      // The model numbers frames as they are cut.
      args.insert(args.end(), {"--json", "--order", "cut"});
      const RunResult run = Cut(sheet, args);
      const ModesModelResult model = CutModesModel(sheet, MAGENTA, mode.model);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, "Bild \"sheet.png\" (1)\r\n" + model.lines);
      if (model.strip.width == 0) {
        EXPECT_FALSE(fs::exists(dir / "sheet_result.png"));
        EXPECT_FALSE(fs::exists(dir / "sheet_result.json"));
      } else {
        EXPECT_EQ(DecodePng(dir / "sheet_result.png"), model.strip);
        EXPECT_EQ(ReadFileBytes(dir / "sheet_result.json"), ExpectedAtlas(model, sheet.width, sheet.height));
      }
    }
}

// A hook reaching into a box's box: the default swallows its tip, --exact
// leaves both whole.
TEST_F(CutModes, ExactKeepsANeighbourReachingIntoTheBoxWhole)
{
  Image sheet = MakeImage(9, 7, MAGENTA);
  Fill(sheet, 0, 0, 5, 1, 0xFF111111); // a frame open at the bottom right
  Fill(sheet, 0, 0, 1, 5, 0xFF111111);
  Fill(sheet, 4, 0, 1, 2, 0xFF111111);
  Fill(sheet, 2, 3, 6, 1, 0xFF222222); // a bar reaching into it
  Fill(sheet, 2, 6, 1, 1, 0xFF333333); // a speck for a third sprite
  const RunResult run = Cut(sheet, {"--exact", "--split"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Bild \"sheet.png\" (1)\r\n"
                     "sx: 0, sy: 0, ex: 4, ey: 4\r\n"
                     "sx: 0, sy: 0, ex: 5, ey: 0\r\n"
                     "sx: 0, sy: 0, ex: 0, ey: 0\r\n");
  Image frame = MakeImage(5, 5, MAGENTA);
  Fill(frame, 0, 0, 5, 1, 0xFF111111);
  Fill(frame, 0, 0, 1, 5, 0xFF111111);
  Fill(frame, 4, 0, 1, 2, 0xFF111111);
  EXPECT_EQ(DecodePng(dir / "sheet_0000.png"), frame);
  EXPECT_EQ(DecodePng(dir / "sheet_0001.png"), MakeImage(6, 1, 0xFF222222));
}

// A dotted i and a figure over a detached shadow each come out as one sprite.
TEST_F(CutModes, MergeKeepsDetachedPartsTogether)
{
  Image sheet = MakeImage(14, 12, MAGENTA);
  Fill(sheet, 1, 1, 2, 2, 0xFF111111); // the dot
  Fill(sheet, 1, 5, 2, 6, 0xFF111111); // the stem, two rows below
  Fill(sheet, 7, 1, 4, 6, 0xFF222222); // a figure
  Fill(sheet, 6, 9, 6, 2, 0xFF333333); // its shadow, two rows below
  const RunResult run = Cut(sheet, {"--merge", "2", "--split"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Bild \"sheet.png\" (1)\r\n"
                     "sx: 0, sy: 0, ex: 1, ey: 9\r\n"
                     "sx: 0, sy: 0, ex: 5, ey: 9\r\n");
  Image i = MakeImage(2, 10, MAGENTA), figure = MakeImage(6, 10, MAGENTA);
  Fill(i, 0, 0, 2, 2, 0xFF111111);
  Fill(i, 0, 4, 2, 6, 0xFF111111);
  Fill(figure, 1, 0, 4, 6, 0xFF222222);
  Fill(figure, 0, 8, 6, 2, 0xFF333333);
  EXPECT_EQ(DecodePng(dir / "sheet_0000.png"), i);
  EXPECT_EQ(DecodePng(dir / "sheet_0001.png"), figure);
  // One row further apart, the parts are sprites of their own.
  const std::string apart = Cut(sheet, {"--merge", "1"}).out;
  EXPECT_EQ(std::count(apart.begin(), apart.end(), '\n'), 1 + 4);
}

// Boxes decide, not pixels: an L whose box comes within the distance of a
// dot joins it though no pixel of the L does, and a speck near the union of
// their boxes but near neither box stays apart. Boxes meeting only at a
// corner touch.
TEST_F(CutModes, MergeJoinsGroupsWhoseBoxesComeNear)
{
  Image lDot = MakeImage(10, 7, MAGENTA);
  Fill(lDot, 7, 0, 1, 1, 0xFF111111); // the dot, first in the top row
  Fill(lDot, 0, 1, 1, 6, 0xFF222222); // the L: its box is 1 column left of the dot's
  Fill(lDot, 0, 6, 6, 1, 0xFF222222);
  Fill(lDot, 9, 5, 1, 1, 0xFF333333); // the speck: 1 column right of the union, 3 from the L, 4 rows below the dot
  Image corners = MakeImage(2, 2, MAGENTA);
  Fill(corners, 0, 0, 1, 1, INK);
  Fill(corners, 1, 1, 1, 1, INK);
  const struct {
    const Image& sheet;
    std::vector<std::string> args;
    std::string lines;
  } cases[] = {
      {lDot, {"--merge", "0"}, "sx: 7, sy: 0, ex: 7, ey: 0\r\nsx: 0, sy: 0, ex: 5, ey: 5\r\nsx: 0, sy: 0, ex: 0, ey: 0\r\n"},
      {lDot, {"--merge", "1"}, "sx: 0, sy: 0, ex: 7, ey: 6\r\nsx: 0, sy: 0, ex: 0, ey: 0\r\n"},
      {lDot, {"--merge", "2", "--exact"}, "sx: 0, sy: 0, ex: 7, ey: 6\r\nsx: 0, sy: 0, ex: 0, ey: 0\r\n"},
      {lDot, {"--merge", "3"}, "sx: 0, sy: 0, ex: 9, ey: 6\r\n"},
      {corners, {}, "sx: 0, sy: 0, ex: 0, ey: 0\r\nsx: 0, sy: 0, ex: 0, ey: 0\r\n"},
      {corners, {"--merge", "0"}, "sx: 0, sy: 0, ex: 1, ey: 1\r\n"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const auto& arg : c.args)
      trace += arg + " ";
    SCOPED_TRACE(trace);
    const RunResult run = Cut(c.sheet, c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Bild \"sheet.png\" (1)\r\n" + c.lines);
  }
  Image joined = MakeImage(8, 7, MAGENTA);
  Fill(joined, 7, 0, 1, 1, 0xFF111111);
  Fill(joined, 0, 1, 1, 6, 0xFF222222);
  Fill(joined, 0, 6, 6, 1, 0xFF222222);
  Cut(lDot, {"--merge", "1", "--split"});
  EXPECT_EQ(DecodePng(dir / "sheet_0000.png"), joined);
}

// Four 3 x 2 cells at (1, 1) with a gap of 1, 1, on a 10 x 7 sheet: the
// third column of cells reaches past the right edge.
Image GridSheet()
{
  Image sheet = MakeImage(10, 7, MAGENTA);
  Fill(sheet, 2, 1, 2, 1, INK);        // cell 0, 0
  Fill(sheet, 5, 4, 1, 1, 0xFF00FF00); // cell 1, 1
  Fill(sheet, 8, 0, 1, 7, INK);        // between the cells
  return sheet;
}

TEST_F(CutModes, GridCutsCellsInRowMajorOrder)
{
  const char* head = "Bild \"sheet.png\" (1)\r\n";
  const struct {
    std::vector<std::string> args;
    std::string lines;
    int frames;
  } cases[] = {
      {{}, "sx: 1, sy: 1, ex: 3, ey: 2\r\nsx: 5, sy: 4, ex: 7, ey: 5\r\n", 2},
      {{"--keep-empty"},
       "sx: 1, sy: 1, ex: 3, ey: 2\r\nsx: 5, sy: 1, ex: 7, ey: 2\r\n"
       "sx: 1, sy: 4, ex: 3, ey: 5\r\nsx: 5, sy: 4, ex: 7, ey: 5\r\n",
       4},
      {{"--trim"}, "sx: 1, sy: 1, ex: 3, ey: 2\r\nsx: 5, sy: 4, ex: 7, ey: 5\r\n", 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--grid", "3x2", "--grid-offset", "1,1", "--grid-gap", "1,1", "--split"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    for (const char* name : {"sheet_0000.png", "sheet_0001.png", "sheet_0002.png", "sheet_0003.png"})
      fs::remove(dir / name);
    const RunResult run = Cut(GridSheet(), args);
    SCOPED_TRACE(args.back());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, head + c.lines);
    EXPECT_EQ(run.err, "\"sheet.png\": 2 cells reach past the sheet's edge; dropped\n");
    EXPECT_TRUE(fs::exists(dir / ("sheet_000" + std::to_string(c.frames - 1) + ".png")));
    EXPECT_FALSE(fs::exists(dir / ("sheet_000" + std::to_string(c.frames) + ".png")));
  }
  Image first = MakeImage(3, 2, MAGENTA);
  Fill(first, 1, 0, 2, 1, INK);
  Cut(GridSheet(), {"--grid", "3x2", "--grid-offset", "1,1", "--grid-gap", "1,1", "--split"});
  EXPECT_EQ(DecodePng(dir / "sheet_0000.png"), first);
}

TEST_F(CutModes, TrimmedGridFramesNameTheirCellInTheAtlas)
{
  const RunResult run = Cut(GridSheet(), {"--grid", "3x2", "--grid-offset", "1,1", "--grid-gap", "1,1", "--trim",
                                          "--json", "--transparent"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string json = ReadFileBytes(dir / "sheet_result.json");
  const std::string frames = json.substr(0, json.find("\n  \"meta\""));
  EXPECT_EQ(frames, "{\n  \"frames\": {\n"
                    "    \"sheet_0000\": {\n"
                    "      \"frame\": {\"x\": 0, \"y\": 0, \"w\": 2, \"h\": 1},\n"
                    "      \"rotated\": false,\n"
                    "      \"trimmed\": true,\n"
                    "      \"spriteSourceSize\": {\"x\": 1, \"y\": 0, \"w\": 2, \"h\": 1},\n"
                    "      \"sourceSize\": {\"w\": 3, \"h\": 2},\n"
                    "      \"sheetRect\": {\"x\": 2, \"y\": 1, \"w\": 2, \"h\": 1}\n"
                    "    },\n"
                    "    \"sheet_0001\": {\n"
                    "      \"frame\": {\"x\": 3, \"y\": 0, \"w\": 1, \"h\": 1},\n"
                    "      \"rotated\": false,\n"
                    "      \"trimmed\": true,\n"
                    "      \"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1},\n"
                    "      \"sourceSize\": {\"w\": 3, \"h\": 2},\n"
                    "      \"sheetRect\": {\"x\": 5, \"y\": 4, \"w\": 1, \"h\": 1}\n"
                    "    }\n"
                    "  },");
  Image strip = MakeImage(4, 1, 0);
  Fill(strip, 0, 0, 2, 1, INK);
  strip.argb[3] = 0xFF00FF00;
  EXPECT_EQ(DecodePng(dir / "sheet_result.png"), strip);
}

// The other formats place a trimmed frame in its cell their own way:
// libGDX counts the offset from the cell's bottom left, Starling gives the
// cell relative to the frame, Godot a margin around the region.
TEST_F(CutModes, TrimmedGridFramesKeepTheirCellInEveryFormat)
{
  const RunResult run = Cut(GridSheet(), {"--grid", "3x2", "--grid-offset", "1,1", "--grid-gap", "1,1", "--trim",
                                          "--format", "libgdx", "--format", "starling", "--format", "godot"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string libgdx = ReadFileBytes(dir / "sheet_result.atlas");
  EXPECT_NE(libgdx.find("sheet_0000\n  rotate: false\n  xy: 0, 0\n  size: 2, 1\n  orig: 3, 2\n  offset: 1, 1\n"),
            std::string::npos)
      << libgdx;
  EXPECT_NE(libgdx.find("sheet_0001\n  rotate: false\n  xy: 3, 0\n  size: 1, 1\n  orig: 3, 2\n  offset: 0, 1\n"),
            std::string::npos)
      << libgdx;
  const std::string starling = ReadFileBytes(dir / "sheet_result.xml");
  EXPECT_NE(starling.find("name=\"sheet_0000\" x=\"0\" y=\"0\" width=\"2\" height=\"1\" frameX=\"-1\" frameY=\"0\" "
                          "frameWidth=\"3\" frameHeight=\"2\"/>"),
            std::string::npos)
      << starling;
  const std::string godot = ReadFileBytes(dir / "sheet_result.tres");
  EXPECT_NE(godot.find("region = Rect2(0, 0, 2, 1)\nmargin = Rect2(1, 0, 1, 1)\n"), std::string::npos) << godot;
  EXPECT_NE(godot.find("region = Rect2(3, 0, 1, 1)\nmargin = Rect2(0, 0, 2, 1)\n"), std::string::npos) << godot;
}

// What auto finds is what the same cut with the grid typed out gives, byte
// for byte, with the options the grid shares; and the line says it in the
// options' own form.
TEST_F(CutModes, AutoCutsAsTheGridItNames)
{
  const Image sheet = DrawGridSheet({16, 16, 1, 1, 1, 1, 6, 4, 1, 1});
  const std::vector<std::string> typed = {"--grid", "16x16", "--grid-offset", "1,1", "--grid-gap", "1,1"};
  for (const std::vector<std::string>& shared :
       {std::vector<std::string>{}, {"--trim"}, {"--keep-empty"}, {"--trim", "--keep-empty"}}) {
    SCOPED_TRACE(shared.empty() ? "" : shared.back());
    std::vector<std::string> args = {"--grid", "auto", "--split", "--json"};
    args.insert(args.end(), shared.begin(), shared.end());
    const RunResult found = Cut(sheet, args);
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.err, "\"sheet.png\": grid 16x16, offset 1,1, gap 1,1\n");
    const auto foundFiles = TakeResults();

    args.erase(args.begin(), args.begin() + 2);
    args.insert(args.begin(), typed.begin(), typed.end());
    const RunResult given = Cut(sheet, args);
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(found.out, given.out);
    EXPECT_EQ(foundFiles, TakeResults());
  }
  // The first cell is filled to its edges: the first frame is that cell.
  Cut(sheet, {"--grid", "auto", "--split"});
  EXPECT_EQ(DecodePng(dir / "sheet_0000.png"), Crop(sheet, 1, 1, 16, 16));
}

// Frames of a fractional size are found as a count, said with their size,
// and cut as --grid-count cuts them.
TEST_F(CutModes, AutoCountsFramesOfAFractionalSize)
{
  const Image sheet = DrawFrames(204.8, 204.8, 5, 5, 1, 1024, 1024);
  const RunResult found = Cut(sheet, {"--grid", "auto", "--split", "--json"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.err, "\"sheet.png\": grid 5x5 cells of 204.8x204.8\n");
  const auto foundFiles = TakeResults();
  const RunResult given = Cut(sheet, {"--grid-count", "5x5", "--split", "--json"});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(found.out, given.out);
  EXPECT_EQ(foundFiles, TakeResults());
}

// A grid read from thin evidence says how sure it is, after the options.
TEST_F(CutModes, AutoSaysHowSureOfAFewAlikeFrames)
{
  const RunResult found = Cut(DrawFrames(64, 64, 2, 2, 1), {"--grid", "auto"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.err,
            "\"sheet.png\": grid 64x64, offset 0,0, gap 0,0 (likely: few cells, each holding one figure alike)\n");
}

// A sheet no grid explains is cut as groups, exactly as without the option.
TEST_F(CutModes, AutoCutsGroupsWhereNoGridFits)
{
  Image sheet = MakeImage(60, 40, GRID_BACKGROUND);
  FillRect(sheet, 2, 3, 17, 9, 0xFF102030);
  FillRect(sheet, 23, 1, 6, 30, 0xFF405060);
  FillRect(sheet, 31, 20, 25, 11, 0xFF708090);
  const RunResult found = Cut(sheet, {"--grid", "auto", "--trim", "--json"});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.err, "\"sheet.png\": no grid found; cut as groups\n");
  const auto foundFiles = TakeResults();
  const RunResult groups = Cut(sheet, {"--json"});
  EXPECT_EQ(found.out, groups.out);
  EXPECT_EQ(foundFiles, TakeResults());
}

// Counted cells of a fractional size: cell i of n over L pixels spans
// floor(i * L / n) to floor((i + 1) * L / n), after the offset, with the gaps.
TEST_F(CutModes, CountedCellsShareTheSheetInWholePixels)
{
  const struct {
    int width, height;
    std::vector<std::string> args;
    std::vector<int> columnStarts, columnEnds, rowStarts, rowEnds; // inclusive ends
  } cases[] = {
      // 204.8-pixel frames.
      {1024, 1024, {"--grid-count", "5x5"}, {0, 204, 409, 614, 819}, {203, 408, 613, 818, 1023},
       {0, 204, 409, 614, 819}, {203, 408, 613, 818, 1023}},
      // 19 pixels left for 3 columns after the offset and two gaps; the rows
      // share 10 pixels less 2 of offset.
      {23, 10, {"--grid-count", "3x2", "--grid-offset", "2,2", "--grid-gap", "1,0"}, {2, 9, 16}, {7, 14, 22},
       {2, 6}, {5, 9}},
      {7, 3, {"--grid-count", "7x1"}, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}, {0}, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    Image sheet = MakeImage(c.width, c.height, GRID_BACKGROUND);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        sheet.argb[static_cast<size_t>(y) * c.width + x] = 0xFF000000 | static_cast<uint32_t>(x * 977 + y * 131);
    std::vector<std::string> args = c.args;
    args.push_back("--split");
    const RunResult run = Cut(sheet, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string lines = "Bild \"sheet.png\" (1)\r\n";
    int frame = 0;
    for (size_t r = 0; r < c.rowStarts.size(); ++r)
      for (size_t k = 0; k < c.columnStarts.size(); ++k, ++frame) {
        const int x = c.columnStarts[k], y = c.rowStarts[r];
        lines += "sx: " + std::to_string(x) + ", sy: " + std::to_string(y) + ", ex: " +
                 std::to_string(c.columnEnds[k]) + ", ey: " + std::to_string(c.rowEnds[r]) + "\r\n";
        std::string name = std::to_string(frame);
        name = "sheet_" + std::string(4 - name.size(), '0') + name + ".png";
        EXPECT_EQ(DecodePng(dir / name), Crop(sheet, x, y, c.columnEnds[k] - x + 1, c.rowEnds[r] - y + 1)) << name;
      }
    EXPECT_EQ(run.out, lines);
    TakeResults();
  }
}

TEST_F(CutModes, CountsASheetCannotHoldAreRefused)
{
  const Image sheet = MakeImage(20, 10, 0xFF000000);
  const RunResult run = Cut(sheet, {"--grid-count", "4x3", "--grid-gap", "6,0"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "\"sheet.png\": 4 columns do not fit in 20 pixels with the offset and gaps asked for; "
                     "nothing written\n");
  EXPECT_TRUE(TakeResults().empty());
}

} // namespace
} // namespace test
