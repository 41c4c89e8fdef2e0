// Animated GIF and WebP files through the tool as a user runs it: every
// frame read and laid left to right, cut one cell a frame with --grid
// frames and played as one animation with the file's durations, and
// --first-frame reading the first frame alone, as the tool always did.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/library_encoders.h"
#include "tests/test_support.h"

namespace test {
namespace {

using Json = nlohmann::ordered_json;

// Opaque ARGB colours, and _ for a fully transparent pixel, so an expected row such as {D, _, C}
// reads like the picture.
constexpr uint32_t A = 0xFF102030, B = 0xFF405060, C = 0xFF708090, D = 0xFFA0B0C0, _ = 0;

// A 3 x 1 screen through four frames: kept, cleared to the background,
// restored to what was before, and one drawn over what those left.
std::string WalkGif()
{
  // The screen goes A B C; then A D C, whose D is cleared to leave A _ C; then D _ C, because
  // index 0 is transparent here and lets the gap show; that is undone to A _ C, and the last frame
  // makes it A _ B. Delays are in hundredths of a second, so 10 is expected as 100 ms.
  return EncodeGif(3, 1, {A, B, C, D},
                   {{0, 0, 3, 1, {0, 1, 2}, false, -1, DISPOSE_DO_NOT, 10},
                    {1, 0, 1, 1, {3}, false, -1, DISPOSE_BACKGROUND, 20},
                    {0, 0, 2, 1, {3, 0}, false, 0, DISPOSE_PREVIOUS, 5},
                    {2, 0, 1, 1, {1}, false, -1, DISPOSAL_UNSPECIFIED, 3}});
}

Image Row(std::vector<uint32_t> argb)
{
  // Taken before the move below, which leaves argb without its pixels.
  const int width = static_cast<int>(argb.size());
  return Image{width, 1, std::move(argb)};
}

// durationsMs needs one entry for each of frames, since the test indexes both with the same i.
struct Animated {
  const char* file;
  std::string bytes;
  std::vector<Image> frames; // as a viewer shows them
  std::vector<int> durationsMs;
};

std::vector<Animated> AnimatedFiles()
{
  // The same rows are encoded and expected back, so the encoder has to keep every pixel exactly.
  const std::vector<Image> webp = {Row({A, B, C}), Row({C, _, D}), Row({D, D, A})};
  return {
    {"walk.gif", WalkGif(), {Row({A, B, C}), Row({A, D, C}), Row({D, _, C}), Row({A, _, B})}, {100, 200, 50, 30}},
    {"walk.webp", EncodeAnimatedWebP(webp, {40, 120, 70}), webp, {40, 120, 70}},
  };
}

class AnimatedFilesTest : public ::testing::Test {
protected:
  // Declared before tool, whose initialiser needs the directory to exist already.
  TempDir dir;
  fs::path tool = InstallTool(dir.path());

  RunResult Run(std::vector<std::string> args)
  {
    RunOptions options;
    options.closeInput = true;
    return RunProgram(tool, args, options);
  }
};

TEST_F(AnimatedFilesTest, EveryFrameIsOneCellOfOneAnimationWithItsDuration)
{
  for (const Animated& a : AnimatedFiles()) {
    SCOPED_TRACE(a.file);
    WriteFileBytes(dir / a.file, a.bytes);
    const RunResult run =
        Run({"-b", "transparent", "--grid", "frames", "--animations", "rows", "--format", "aseprite", a.file});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "\"" + std::string(a.file) + "\": " + std::to_string(a.frames.size()) +
                           " frames read, laid left to right\n");
    // Both inputs have the stem "walk", so the second pass writes over the results of the first;
    // each pass has to check its own before the next run.
    const std::string base = fs::path(a.file).stem().string();
    const Json atlas = Json::parse(ReadFileBytes(dir / (base + "_result_aseprite.json")));
    const Image result = DecodePng(dir / (base + "_result.png"));
    ASSERT_EQ(atlas["frames"].size(), a.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) {
      SCOPED_TRACE(i);
      // Frames are keyed by number as text, "0" to "3" for the GIF.
      const Json& f = atlas["frames"][std::to_string(i)];
      EXPECT_EQ(f["duration"], a.durationsMs[i]);
      // The cell must be the full three pixels wide, so a transparent pixel keeps its place.
      EXPECT_EQ(Crop(result, f["frame"]["x"], f["frame"]["y"], f["frame"]["w"], f["frame"]["h"]), a.frames[i]);
    }
    const Json& tags = atlas["meta"]["frameTags"];
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]["from"], 0);
    // The range includes its end: 0 to 3 for the GIF's four frames.
    EXPECT_EQ(tags[0]["to"], a.frames.size() - 1);
  }
}

TEST_F(AnimatedFilesTest, FramesAreLaidLeftToRightAndTheLineGoesWithQuiet)
{
  for (const Animated& a : AnimatedFiles()) {
    SCOPED_TRACE(a.file);
    WriteFileBytes(dir / a.file, a.bytes);
    // One cell over the whole sheet.
    const RunResult run = Run({"--quiet", "-b", "transparent", "--grid-count", "1x1", a.file});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Appending whole frames gives the right sheet only because they are one pixel high; the GIF's
    // four make a row of 12.
    Image sheet{0, 1, {}};
    for (const Image& frame : a.frames)
      sheet.argb.insert(sheet.argb.end(), frame.argb.begin(), frame.argb.end());
    sheet.width = static_cast<int>(sheet.argb.size());
    EXPECT_EQ(DecodePng(dir / (fs::path(a.file).stem().string() + "_result.png")), sheet);
  }
}

TEST_F(AnimatedFilesTest, FirstFrameReadsAsAFileOfThatFrameAlone)
{
  WriteFileBytes(dir / "walk.gif", WalkGif());
  WriteFileBytes(dir / "still.gif", EncodeGif(3, 1, {A, B, C, D}, {{0, 0, 3, 1, {0, 1, 2}}}));
  const std::vector<std::string> options = {"-b", "transparent", "--json"};
  std::vector<std::string> first = options, still = options;
  first.insert(first.end(), {"--first-frame", "walk.gif"});
  still.push_back("still.gif");
  const RunResult firstRun = Run(first), stillRun = Run(still);
  ASSERT_EQ(firstRun.status, 0) << firstRun.err;
  ASSERT_EQ(stillRun.status, 0) << stillRun.err;
  EXPECT_EQ(firstRun.err, "");
  // The first line of output is left out of the comparison. Output with no newline makes substr
  // throw, which also fails the test.
  EXPECT_EQ(firstRun.out.substr(firstRun.out.find('\n')), stillRun.out.substr(stillRun.out.find('\n')));
  EXPECT_EQ(ReadFileBytes(dir / "walk_result.png"), ReadFileBytes(dir / "still_result.png"));
}

TEST_F(AnimatedFilesTest, AStillImageIsOneFrame)
{
  Image sheet = MakeImage(5, 3, 0);
  // Index 7 in a sheet 5 wide is column 2 of row 1, the only pixel that isn't transparent.
  sheet.argb[7] = A;
  EncodePng(dir / "still.png", sheet);
  const RunResult run = Run({"-b", "transparent", "--grid", "frames", "--keep-empty", "--json", "still.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Json atlas = Json::parse(ReadFileBytes(dir / "still_result.json"));
  ASSERT_EQ(atlas["frames"].size(), 1u);
  // Takes the frame by position, so its name doesn't matter; the cell spans all 5 x 3 pixels, not
  // just the painted one.
  EXPECT_EQ(atlas["frames"].begin().value()["frame"], (Json{{"x", 0}, {"y", 0}, {"w", 5}, {"h", 3}}));
  EXPECT_EQ(DecodePng(dir / "still_result.png"), sheet);
}

} // namespace
} // namespace test
