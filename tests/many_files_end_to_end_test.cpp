// --atlas: the frames of many files in one atlas, run as a user runs it on
// files and folders, read back from the JSON and checked by their pixels.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>

#include "tests/test_support.h"

namespace test {
namespace {

constexpr uint32_t CLEAR = 0x00000000;
constexpr uint32_t MAGENTA = 0xFFFF00FF;

using Json = nlohmann::ordered_json;

// A picture of w x h pixels on background, with a block of colour at
// (x, y) of size bw x bh and one pixel of a second colour in its corner,
// so that no two pictures of the tests are alike by accident.
Image Picture(int w, int h, uint32_t background, int x, int y, int bw, int bh, uint32_t colour, uint32_t mark)
{
  Image image = MakeImage(w, h, background);
  for (int j = y; j < y + bh; ++j)
    for (int i = x; i < x + bw; ++i)
      image.argb[static_cast<size_t>(j) * w + i] = colour;
  image.argb[static_cast<size_t>(y) * w + x] = mark;
  return image;
}

class ManyFiles : public ::testing::Test {
protected:
  TempDir dir;
  fs::path tool = InstallTool(dir.path());

  RunResult RunTool(const std::vector<std::string>& args)
  {
    RunOptions options;
    options.closeInput = true;
    return RunProgram(tool, args, options);
  }

  // The frame named name, cut out of the page its atlas names.
  Image FrameOf(const Json& atlas, const std::string& name)
  {
    const Json& f = atlas["frames"].at(name)["frame"];
    return Crop(DecodePng(dir / "o" / atlas["meta"]["image"].get<std::string>()), f["x"], f["y"], f["w"], f["h"]);
  }
};

// A folder of frame files, one of them a copy, beside a hidden file and a
// file that is no image: every image below the folder is one trimmed frame
// named by its path, the copy is stored once, and frames numbered alike are
// one animation.
TEST_F(ManyFiles, AFolderOfFramesIsOneAtlasWithAnimationsByName)
{
  const fs::path frames = dir / "frames";
  fs::create_directories(frames / "sub");
  const std::map<std::string, Image> pictures = {
      {"walk_01", Picture(16, 20, CLEAR, 3, 4, 5, 9, 0xFF102030, 0xFFFFFFFF)},
      {"walk_02", Picture(16, 20, CLEAR, 6, 2, 7, 11, 0xFF405060, 0xFFFFFFFF)},
      {"walk_10", Picture(16, 20, CLEAR, 1, 1, 3, 3, 0xFF708090, 0xFFFFFFFF)},
      {"sub/idle-1", Picture(12, 8, CLEAR, 0, 0, 12, 8, 0xFF00A000, 0xFF000001)},
      {"sub/idle-2", Picture(12, 8, CLEAR, 2, 3, 4, 4, 0xFF00B000, 0xFF000002)},
  };
  for (const auto& [name, image] : pictures)
    EncodePng(frames / (name + ".png"), image);
  // walk_03 repeats walk_01: the atlas holds the picture once.
  EncodePng(frames / "walk_03.png", pictures.at("walk_01"));
  EncodePng(frames / ".hidden.png", Picture(4, 4, CLEAR, 0, 0, 2, 2, 0xFF123456, 0xFF654321));
  WriteFileBytes(frames / "notes.txt", "not a picture\n");

  const RunResult run = RunTool({"--atlas", "hero", "--whole", "--trim", "--json", "--dedupe", "--animations",
                                 "names", "--layout", "packed", "--background", "transparent", "--out",
                                 (dir / "o").string(), frames.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("notes.txt\": not an image, or damaged; skipped"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("hidden"), std::string::npos) << run.err;
  // Every file is announced and gives one sprite line, in sorted order.
  EXPECT_NE(run.out.find("Bild \"idle-1.png\" (1)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Bild \"walk_10.png\" (6)"), std::string::npos) << run.out;

  EXPECT_TRUE(fs::exists(dir / "o" / "hero.png"));
  EXPECT_FALSE(fs::exists(dir / "o" / "hero_result.png"));
  const Json atlas = Json::parse(ReadFileBytes(dir / "o" / "hero.json"));
  EXPECT_EQ(atlas["meta"]["image"], "hero.png");
  ASSERT_EQ(atlas["frames"].size(), 6u);
  for (const auto& [name, image] : pictures) {
    const Json& f = atlas["frames"].at(name);
    // Trimmed to the block, which keeps its place in the file's size.
    EXPECT_EQ(f["trimmed"], true) << name;
    EXPECT_EQ(f["sourceSize"], (Json{{"w", image.width}, {"h", image.height}})) << name;
    const Json& box = f["spriteSourceSize"];
    EXPECT_EQ(FrameOf(atlas, name), Crop(image, box["x"], box["y"], box["w"], box["h"])) << name;
  }
  EXPECT_EQ(atlas["frames"]["walk_03"]["frame"], atlas["frames"]["walk_01"]["frame"]);
  const Json expected = {{"sub/idle", {"sub/idle-1", "sub/idle-2"}},
                         {"walk", {"walk_01", "walk_02", "walk_03", "walk_10"}}};
  EXPECT_EQ(atlas["animations"], expected);
}

// Sheets cut as always, each announced and asked for its colour in turn,
// their frames in one atlas; a missing file among them fails the run with
// its line and the rest are packed.
TEST_F(ManyFiles, SheetsAreCutInTurnAndPackedTogether)
{
  EncodePng(dir / "a.png", Picture(20, 10, MAGENTA, 2, 2, 4, 5, 0xFF0000FF, 0xFF00FF00));
  Image b = Picture(30, 12, 0xFF000000, 1, 1, 6, 6, 0xFFFF0000, 0xFF00FFFF);
  for (int y = 4; y < 10; ++y)
    b.argb[static_cast<size_t>(y) * 30 + 20] = 0xFFFFFF00;
  EncodePng(dir / "b.png", b);

  RunOptions options;
  options.input = "\n0,0,0\n";
  const RunResult run = RunProgram(tool,
                                   {"--atlas", "both", "--json", "--out", (dir / "o").string(), (dir / "a.png").string(),
                                    (dir / "missing.png").string(), (dir / "b.png").string()},
                                   options);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("missing.png\": no such file; skipped"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Bild \"a.png\" (1)"), std::string::npos);
  EXPECT_NE(run.out.find("Bild \"b.png\" (2)"), std::string::npos);
  EXPECT_NE(run.out.find("sx: 0, sy: 0, ex: 3, ey: 4"), std::string::npos) << run.out;

  const Json atlas = Json::parse(ReadFileBytes(dir / "o" / "both.json"));
  std::vector<std::string> names;
  for (const auto& [name, f] : atlas["frames"].items())
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a_0000", "b_0000", "b_0001"}));
  EXPECT_EQ(FrameOf(atlas, "a_0000"), Crop(DecodePng(dir / "a.png"), 2, 2, 4, 5));
  EXPECT_EQ(FrameOf(atlas, "b_0001"), Crop(b, 20, 4, 1, 6));
  EXPECT_FALSE(fs::exists(dir / "o" / "a_result.png"));
}

// Two inputs whose frames would take one name: the atlas is not written,
// and the line names both.
TEST_F(ManyFiles, AFrameNameTwoInputsWouldShareStopsTheAtlas)
{
  fs::create_directories(dir / "x");
  fs::create_directories(dir / "y");
  EncodePng(dir / "x" / "sheet.png", Picture(8, 8, MAGENTA, 1, 1, 2, 2, 0xFF0000FF, 0xFF00FF00));
  EncodePng(dir / "y" / "sheet.png", Picture(8, 8, MAGENTA, 1, 1, 3, 3, 0xFF0000FF, 0xFF00FF00));
  const RunResult run = RunTool({"--atlas", "pair", "--json", "--background", "255,0,255", "--out",
                                 (dir / "o").string(), (dir / "x" / "sheet.png").string(),
                                 (dir / "y" / "sheet.png").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("\"pair\": frames of \"" + (dir / "x" / "sheet.png").string() + "\" and \"" +
                         (dir / "y" / "sheet.png").string() + "\" are both named \"sheet_0000\""),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir / "o" / "pair.png"));
  EXPECT_FALSE(fs::exists(dir / "o" / "pair.json"));
}

// Inputs cut side by side give the run one at a time gives: the same
// lines in the same order and the same files.
TEST_F(ManyFiles, JobsGiveTheLinesAndFilesOfOneAtATime)
{
  for (int i = 0; i < 8; ++i)
    EncodePng(dir / ("s" + std::to_string(i) + ".png"),
              Picture(24, 12, MAGENTA, i, 2, 5 + i, 6, 0xFF000000u + 0x101010u * static_cast<uint32_t>(i), 0xFFFFFFFF));
  std::string lines[2], files[2];
  for (int jobs = 1; jobs <= 2; ++jobs) {
    std::vector<std::string> args = {"--atlas", "all", "--json", "--layout", "packed", "--background", "255,0,255",
                                     "--jobs", std::to_string(jobs), "--out", (dir / ("o" + std::to_string(jobs))).string()};
    for (int i = 0; i < 8; ++i)
      args.push_back((dir / ("s" + std::to_string(i) + ".png")).string());
    const RunResult run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    lines[jobs - 1] = run.out;
    const fs::path out = dir / ("o" + std::to_string(jobs));
    files[jobs - 1] = ReadFileBytes(out / "all.png") + ReadFileBytes(out / "all.json");
  }
  EXPECT_EQ(lines[1], lines[0]);
  EXPECT_EQ(files[1], files[0]);
  EXPECT_NE(lines[0].find("Bild \"s7.png\" (8)"), std::string::npos) << lines[0];
}

} // namespace
} // namespace test
