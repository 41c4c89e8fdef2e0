// Frames numbered in reading order: sheets whose sprites the cut takes in
// another order (by their topmost pixel), run as a user runs the tool, and
// the atlas, the --split files and the names checked against the rows a
// reader sees.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

#include "tests/test_support.h"

namespace test {
namespace {

constexpr uint32_t MAGENTA = 0xFFFF00FF;

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box&) const = default;
};

// Each box filled with a colour of its own, so every frame can be told
// from the others by its pixels.
uint32_t ColourOf(size_t index)
{
  return 0xFF000000u | static_cast<uint32_t>(0x102030 * (index + 1));
}

struct Case {
  const char* name;
  int width, height;
  std::vector<std::vector<Box>> rows; // as a reader sees them: rows top to bottom, left to right
};

const std::vector<Case>& Cases()
{
  static const std::vector<Case> cases = {
      // Tops a pixel or three apart: the cut takes them 3, 1, 2, 0.
      {"jittered tops", 32, 12, {{{1, 3, 6, 8}, {9, 1, 6, 8}, {17, 2, 6, 8}, {25, 0, 6, 8}}}},
      // Tall and short sprites side by side, sharing their bottoms or tops.
      {"mixed heights", 40, 26,
       {{{1, 2, 6, 16}, {9, 13, 6, 5}, {17, 1, 6, 17}, {25, 11, 6, 7}},
        {{1, 21, 4, 4}, {9, 20, 6, 2}, {17, 20, 3, 5}}}},
      // Brick-like rows, each sprite's top a little off.
      {"staggered rows", 30, 22, {{{1, 5, 5, 5}, {13, 3, 5, 5}}, {{7, 14, 5, 5}, {19, 12, 5, 5}}}},
      // One sprite per row, each further left than the one above.
      {"one sprite per row", 20, 22, {{{13, 1, 5, 5}}, {{7, 8, 5, 6}}, {{1, 16, 5, 5}}}},
      // One row whose tops spread over most of a sprite's height.
      {"a single row", 26, 16, {{{1, 5, 4, 4}, {7, 0, 4, 14}, {13, 3, 4, 8}, {19, 6, 4, 3}}}},
  };
  return cases;
}

std::vector<Box> ReadingOrder(const Case& c)
{
  std::vector<Box> boxes;
  for (const auto& row : c.rows)
    boxes.insert(boxes.end(), row.begin(), row.end());
  return boxes;
}

// The cut's order for separate rectangles: by top, then left.
std::vector<Box> CutOrder(const Case& c)
{
  std::vector<Box> boxes = ReadingOrder(c);
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const Box& a, const Box& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
  return boxes;
}

std::string Numbered(const char* format, size_t n)
{
  char name[64];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

class ReadingOrderTest : public ::testing::Test {
protected:
  TempDir dir;
  fs::path tool = InstallTool(dir.path());

  // Writes the case's sheet as sheet.png and runs the tool on it.
  void Run(const Case& c, std::vector<std::string> args)
  {
    Image sheet = MakeImage(c.width, c.height, MAGENTA);
    const std::vector<Box> boxes = ReadingOrder(c);
    for (size_t i = 0; i < boxes.size(); ++i)
      for (int y = boxes[i].y; y < boxes[i].y + boxes[i].h; ++y)
        for (int x = boxes[i].x; x < boxes[i].x + boxes[i].w; ++x)
          sheet.argb[static_cast<size_t>(y) * c.width + x] = ColourOf(i);
    EncodePng(dir / "sheet.png", sheet);
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.path().filename().string().rfind("sheet_", 0) == 0)
        fs::remove(entry.path());
    args.insert(args.begin(), {"--quiet", "-b", "255,0,255"});
    args.push_back("sheet.png");
    RunOptions options;
    options.closeInput = true;
    const RunResult run = RunProgram(tool, args, options);
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // The atlas's frames in the order the file lists them: name and place in
  // the sheet.
  std::vector<std::pair<std::string, Box>> Frames()
  {
    const auto atlas = nlohmann::ordered_json::parse(ReadFileBytes(dir / "sheet_result.json"));
    std::vector<std::pair<std::string, Box>> frames;
    for (const auto& [name, f] : atlas["frames"].items())
      frames.push_back({name, {f["sheetRect"]["x"], f["sheetRect"]["y"], f["sheetRect"]["w"], f["sheetRect"]["h"]}});
    return frames;
  }
};

TEST_F(ReadingOrderTest, FramesAndSplitFilesComeInReadingOrder)
{
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<Box> reading = ReadingOrder(c);
    Run(c, {"--json", "--split"});
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), reading.size());
    for (size_t i = 0; i < reading.size(); ++i) {
      const std::string name = Numbered("sheet_%04zu", i);
      EXPECT_EQ(frames[i].first, name);
      EXPECT_EQ(frames[i].second, reading[i]) << name;
      // The split file of that name holds that sprite.
      EXPECT_EQ(DecodePng(dir / (name + ".png")), MakeImage(reading[i].w, reading[i].h, ColourOf(i))) << name;
    }
    EXPECT_FALSE(fs::exists(dir / Numbered("sheet_%04zu.png", reading.size())));
  }
}

TEST_F(ReadingOrderTest, OrderCutKeepsTheCutsNumbering)
{
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Run(c, {"--json", "--order", "cut"});
    const std::vector<Box> cut = CutOrder(c);
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), cut.size());
    for (size_t i = 0; i < cut.size(); ++i) {
      EXPECT_EQ(frames[i].first, Numbered("sheet_%04zu", i));
      EXPECT_EQ(frames[i].second, cut[i]);
    }
  }
  // The fixtures are worth their keep: in all but one the two orders differ.
  size_t differing = 0;
  for (const Case& c : Cases())
    differing += CutOrder(c) != ReadingOrder(c);
  EXPECT_EQ(differing, Cases().size() - 1);
}

TEST_F(ReadingOrderTest, NamesCarryRowsColumnsAndPaddedNumbers)
{
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Run(c, {"--json", "--split", "--name", "{sheet}-{row}.{col:02}-{index:03}"});
    const auto frames = Frames();
    size_t index = 0;
    for (size_t row = 0; row < c.rows.size(); ++row)
      for (size_t col = 0; col < c.rows[row].size(); ++col, ++index) {
        const std::string name = "sheet-" + std::to_string(row) + Numbered(".%02zu", col) + Numbered("-%03zu", index);
        ASSERT_LT(index, frames.size());
        EXPECT_EQ(frames[index].first, name);
        EXPECT_EQ(frames[index].second, c.rows[row][col]);
        EXPECT_TRUE(fs::exists(dir / (name + ".png"))) << name;
      }
    EXPECT_EQ(frames.size(), index);
  }
}

TEST_F(ReadingOrderTest, TheDefaultRunAndTheLinesStayAsTheCutGivesThem)
{
  // The strip and the sx: lines follow the cut, whatever the numbering.
  const Case& c = Cases()[0];
  Run(c, {"--json"});
  const std::string strip = ReadFileBytes(dir / "sheet_result.png");
  RunOptions options;
  options.input = "\n";
  const RunResult reading = RunProgram(tool, {"sheet.png"}, options);
  const RunResult cut = RunProgram(tool, {"--order", "cut", "sheet.png"}, options);
  ASSERT_EQ(reading.status, 0);
  EXPECT_EQ(reading.out, cut.out);
  EXPECT_NE(reading.out.find("sx: 24, sy: 0, ex: 29, ey: 7\r\n"), std::string::npos) << reading.out;
  EXPECT_EQ(ReadFileBytes(dir / "sheet_result.png"), strip);
}

} // namespace
} // namespace test
