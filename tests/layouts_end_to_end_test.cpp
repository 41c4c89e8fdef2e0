// The layouts, pages, padding, extrusion and the preview, run as a user
// runs them, every pixel of the results compared.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>

#include "tests/test_support.h"

namespace test {
namespace {

constexpr uint32_t MAGENTA = 0xFFFF00FF;

struct Frame {
  int x, y, w, h;    // in the page
  int sx, sy;        // in the sheet
};

std::vector<Frame> FramesOf(const fs::path& json)
{
  std::vector<Frame> frames;
  const auto atlas = nlohmann::json::parse(ReadFileBytes(json));
  for (const auto& [name, f] : atlas["frames"].items())
    frames.push_back({f["frame"]["x"], f["frame"]["y"], f["frame"]["w"], f["frame"]["h"], f["sheetRect"]["x"],
                      f["sheetRect"]["y"]});
  return frames;
}

// The page as it must be: the background, each sprite at its frame, its
// edge pixels repeated extrude times around it.
Image ExpectedPage(const Image& sheet, const std::vector<Frame>& frames, int width, int height, int extrude)
{
  Image page = MakeImage(width, height, MAGENTA);
  for (const Frame& f : frames)
    for (int y = -extrude; y < f.h + extrude; ++y)
      for (int x = -extrude; x < f.w + extrude; ++x)
        page.argb[static_cast<size_t>(f.y + y) * width + f.x + x] =
            sheet.at(f.sx + std::clamp(x, 0, f.w - 1), f.sy + std::clamp(y, 0, f.h - 1));
  return page;
}

// Sprites of random sizes and pixels, one in every 12 x 12 cell.
Image RandomSheet(std::mt19937& random)
{
  Image sheet = MakeImage(12 * static_cast<int>(2 + random() % 5), 12 * static_cast<int>(1 + random() % 4), MAGENTA);
  for (int cy = 0; cy < sheet.height; cy += 12)
    for (int cx = 0; cx < sheet.width; cx += 12) {
      const int w = 1 + static_cast<int>(random() % 10), h = 1 + static_cast<int>(random() % 10);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          sheet.argb[static_cast<size_t>(cy + 1 + y) * sheet.width + cx + 1 + x] = 0xFF000000 | (random() % 0xFF00);
    }
  return sheet;
}

class Layouts : public ::testing::Test {
protected:
  TempDir dir;
  fs::path tool = InstallTool(dir.path());

  RunResult RunTool(std::vector<std::string> args)
  {
    args.insert(args.begin(), {"--quiet", "--background", "255,0,255", "--json"});
    RunOptions options;
    options.closeInput = true;
    return RunProgram(tool, args, options);
  }

  // Every page written for sheet.png, each checked pixel by pixel; the
  // number of frames on all pages.
  size_t CheckPages(const Image& sheet, int extrude)
  {
    size_t frames = 0;
    for (int page = 0;; ++page) {
      const std::string name = "sheet_result" + (page ? "_" + std::to_string(page) : std::string());
      if (!fs::exists(dir / (name + ".png")))
        break;
      const Image result = DecodePng(dir / (name + ".png"));
      const std::vector<Frame> onPage = FramesOf(dir / (name + ".json"));
      EXPECT_FALSE(onPage.empty()) << name;
      EXPECT_EQ(result, ExpectedPage(sheet, onPage, result.width, result.height, extrude)) << name;
      frames += onPage.size();
    }
    return frames;
  }
};

TEST_F(Layouts, RandomSheetsComeOutPixelForPixelUnderEveryLayout)
{
  std::mt19937 random(99);
  for (int round = 0; round < 12; ++round) {
    const Image sheet = RandomSheet(random);
    EncodePng(dir / "sheet.png", sheet);
    for (const char* name : {"sheet_result.png", "sheet_result_1.png", "sheet_result_2.png"})
      fs::remove(dir / name);
    const char* layout = round % 3 == 0 ? "strip" : round % 3 == 1 ? "rows" : "packed";
    const int pad = round % 4, extrude = round % 3;
    std::vector<std::string> args = {"--layout", layout, "--pad", std::to_string(pad), "--extrude",
                                     std::to_string(extrude)};
    if (round % 2)
      args.insert(args.end(), {"--max-size", "40x40"});
    args.push_back("sheet.png");
    SCOPED_TRACE("round " + std::to_string(round) + " " + layout);
    const RunResult run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(CheckPages(sheet, extrude), static_cast<size_t>(sheet.width / 12 * (sheet.height / 12)));
  }
}

TEST_F(Layouts, PagesSplitWhenSpritesDoNotFitOne)
{
  Image sheet = MakeImage(60, 12, MAGENTA);
  for (int i = 0; i < 5; ++i) // five 10 x 10 squares
    for (int y = 1; y < 11; ++y)
      for (int x = 0; x < 10; ++x)
        sheet.argb[static_cast<size_t>(y) * 60 + i * 12 + 1 + x] = 0xFF000010u * static_cast<uint32_t>(i + 1);
  EncodePng(dir / "sheet.png", sheet);
  const RunResult run = RunTool({"--layout", "packed", "--pad", "0", "--max-size", "20x20", "--pot", "sheet.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(CheckPages(sheet, 0), 5u);
  EXPECT_EQ(DecodePng(dir / "sheet_result.png").width, 16); // 20 x 20 pages of 16 x 16 as powers of two
  EXPECT_TRUE(fs::exists(dir / "sheet_result_4.png"));
  EXPECT_FALSE(fs::exists(dir / "sheet_result_5.png"));
}

TEST_F(Layouts, ASpriteLargerThanThePageFailsThatSheetOnly)
{
  EncodePng(dir / "big.png", MakeImage(9, 3, 0xFF000000));
  EncodePng(dir / "small.png", MakeImage(3, 3, 0xFF000000));
  const RunResult run = RunTool({"--layout", "rows", "--max-size", "8x8", "big.png", "small.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("big.png"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "big_result.png"));
  EXPECT_TRUE(fs::exists(dir / "small_result.png"));
}

TEST_F(Layouts, PreviewOutlinesAndNumbersEveryBoxInSheetCoordinates)
{
  Image sheet = MakeImage(12, 16, MAGENTA);
  for (int y = 8; y < 10; ++y)
    for (int x = 5; x < 7; ++x)
      sheet.argb[static_cast<size_t>(y) * 12 + x] = 0xFF123456;
  EncodePng(dir / "sheet.png", sheet);
  const RunResult run = RunTool({"--preview", "sheet.png"});
  ASSERT_EQ(run.status, 0) << run.err;

  Image expected = sheet;
  const uint32_t green = 0xFF00FF00; // magenta inverted
  for (int x = 4; x < 8; ++x)
    expected.argb[7 * 12 + x] = expected.argb[10 * 12 + x] = green;
  for (int y = 7; y < 11; ++y)
    expected.argb[static_cast<size_t>(y) * 12 + 4] = expected.argb[static_cast<size_t>(y) * 12 + 7] = green;
  const char* zero[] = {"###", "#.#", "#.#", "#.#", "###"}; // above the outline, a pixel apart
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x)
      if (zero[y][x] == '#')
        expected.argb[static_cast<size_t>(1 + y) * 12 + 5 + x] = green;
  EXPECT_EQ(DecodePng(dir / "sheet_preview.png"), expected);
}

} // namespace
} // namespace test
