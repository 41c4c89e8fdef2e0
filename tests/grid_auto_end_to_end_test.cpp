// --grid auto and --grid-count, run as a user runs them.

#include <gtest/gtest.h>

#include <map>

#include "tests/grid_sheets.h"
#include "tests/test_support.h"

namespace test {
namespace {

class GridModes : public ::testing::Test {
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

// What auto finds is what the same cut with the grid typed out gives, byte
// for byte, with the options the grid shares; and the line says it in the
// options' own form.
TEST_F(GridModes, AutoCutsAsTheGridItNames)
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

// A sheet no grid explains is cut as groups, exactly as without the option.
TEST_F(GridModes, AutoCutsGroupsWhereNoGridFits)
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
TEST_F(GridModes, CountedCellsShareTheSheetInWholePixels)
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

TEST_F(GridModes, CountsASheetCannotHoldAreRefused)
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
