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

// The preview's outline: dashes two pixels long, light and dark in turn.
uint32_t Dash(int x, int y)
{
  return (x + y) / 2 % 2 ? 0xFF000000 : 0xFFFFFFFF;
}

TEST_F(Layouts, PreviewOutlinesAndNumbersEveryBoxInsideItAtAScaleThatShowsIt)
{
  Image sheet = MakeImage(12, 16, MAGENTA);
  for (int y = 8; y < 10; ++y)
    for (int x = 5; x < 7; ++x)
      sheet.argb[static_cast<size_t>(y) * 12 + x] = 0xFF123456;

  // The 2 x 2 box is drawn 4 times as large, 8 x 8 pixels at (20, 32).
  Image expected = MakeImage(48, 64, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 48; ++x)
      expected.argb[static_cast<size_t>(y) * 48 + x] = sheet.at(x / 4, y / 4);
  for (int x = 19; x <= 28; ++x) {
    expected.argb[31 * 48 + x] = Dash(x, 31);
    expected.argb[40 * 48 + x] = Dash(x, 40);
  }
  for (int y = 32; y < 40; ++y) {
    expected.argb[static_cast<size_t>(y) * 48 + 19] = Dash(19, y);
    expected.argb[static_cast<size_t>(y) * 48 + 28] = Dash(28, y);
  }
  // "0", light on a dark patch in the box's top-left corner.
  const char* zero[] = {".....", ".###.", ".#.#.", ".#.#.", ".#.#.", ".###.", "....."};
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 5; ++x)
      expected.argb[static_cast<size_t>(32 + y) * 48 + 20 + x] = zero[y][x] == '#' ? 0xFFFFFFFF : 0xFF000000;
  // The cut takes an RGBA sheet apart in place, and converts any other into
  // a sheet of its own: both previews show the sheet as it was.
  for (const PngLayout layout : {PngLayout::Rgba, PngLayout::Rgb}) {
    EncodePng(dir / "sheet.png", sheet, layout);
    const RunResult run = RunTool({"--preview", "sheet.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(DecodePng(dir / "sheet_preview.png"), expected);
  }
}

TEST_F(Layouts, PreviewScaleAndWhereNumbersFit)
{
  const struct {
    const char* name;
    int side;                  // of the one square sprite, at (2, 3)
    std::vector<std::string> args;
    int scale;
    bool numbered;
  } cases[] = {
      {"a single pixel is drawn 8 times as large", 1, {}, 8, true},
      {"boxes of 8 pixels stay as they are", 8, {}, 1, true},
      {"a 5 x 7 patch does not fit a 4 x 4 box", 4, {"--preview-scale", "1"}, 1, false},
      {"the scale asked for", 2, {"--preview-scale", "5"}, 5, true},
      {"the pixel limit lowers the scale", 2, {"--max-pixels", "1000"}, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image sheet = MakeImage(12, 16, MAGENTA);
    for (int y = 3; y < 3 + c.side; ++y)
      for (int x = 2; x < 2 + c.side; ++x)
        sheet.argb[static_cast<size_t>(y) * 12 + x] = 0xFF000000; // dark art: the outline still shows
    EncodePng(dir / "sheet.png", sheet);
    std::vector<std::string> args = {"--preview"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("sheet.png");
    const RunResult run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Image preview = DecodePng(dir / "sheet_preview.png");
    ASSERT_EQ(preview.width, 12 * c.scale);
    ASSERT_EQ(preview.height, 16 * c.scale);
    const int left = 2 * c.scale, top = 3 * c.scale;
    EXPECT_EQ(preview.at(left + 1, top + 1), c.numbered ? 0xFFFFFFFFu : 0xFF000000u); // the top left of a "0"
    EXPECT_EQ(preview.at(left - 1, top + c.scale * c.side - 1), Dash(left - 1, top + c.scale * c.side - 1));
    EXPECT_EQ(preview.at(left, top + c.scale * c.side), Dash(left, top + c.scale * c.side));
  }
}

} // namespace
} // namespace test
