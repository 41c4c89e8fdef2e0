// What the tool says about arguments it does not cut, and the progress line
// it draws on a terminal.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace test {
namespace {

class SkippedArguments : public ::testing::Test {
protected:
  TempDir dir;
  fs::path tool = InstallTool(dir.path());

  RunResult RunTool(const std::vector<std::string>& args, RunOptions options = {})
  {
    options.closeInput = true;
    options.workingDirectory = dir.path();
    return RunProgram(tool, args, options);
  }
};

TEST_F(SkippedArguments, EachGetsOneLineAndOnlyUnreadableOnesFailTheRun)
{
  EncodePng(dir / "sheet.png", MakeImage(3, 2, 0xFF000000));
  WriteFileBytes(dir / "notes.txt", "not an image");
  std::string damaged = ReadFileBytes(dir / "sheet.png");
  WriteFileBytes(dir / "damaged.png", damaged.substr(0, damaged.size() / 2));
  fs::create_directory(dir / "folder");
  WriteFileBytes(dir / "locked.png", damaged);
  chmod((dir / "locked.png").c_str(), 0);
  const bool rootReadsAnything = geteuid() == 0;

  struct Case {
    const char* argument;
    const char* line; // after the quoted argument
    int status;
  } cases[] = {
      {"missing.png", ": no such file; skipped\n", 1},
      {"folder", ": is a directory; skipped\n", 1},
      {"notes.txt", ": not an image, or damaged; skipped\n", 0},
      {"damaged.png", ": not an image, or damaged; skipped\n", 0},
      {"locked.png", ": permission denied; skipped\n", 1},
  };
  for (const auto& c : cases) {
    if (rootReadsAnything && std::string(c.argument) == "locked.png")
      continue;
    SCOPED_TRACE(c.argument);
    const RunResult run = RunTool({"--background", "255,0,255", "--out", ".", c.argument, "sheet.png"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "\"" + std::string(c.argument) + "\"" + c.line + "wrote ./sheet_result.png\n");
    // The next argument is processed all the same, and the dialogue is as always.
    EXPECT_EQ(run.out, "Bild \"sheet.png\" (1)\r\nsx: 0, sy: 0, ex: 2, ey: 1\r\n");
  }

  // --quiet keeps the lines about readable files that are not images to itself.
  const RunResult quiet = RunTool({"-q", "-b", "255,0,255", "-o", ".", "notes.txt", "missing.png"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err, "\"missing.png\": no such file; skipped\n");
}

TEST_F(SkippedArguments, ProgressIsDrawnOnATerminalOrWhenAskedAndNeverOnStandardOutput)
{
  Image sheet = MakeImage(40, 30, 0xFFFF00FF);
  sheet.argb[45] = sheet.argb[300] = 0xFF000000;
  EncodePng(dir / "slow.png", sheet);
  const std::vector<std::string> args = {"-b", "255,0,255", "-o", ".", "slow.png"};

  const RunResult piped = RunTool(args);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "wrote ./slow_result.png\n");
  const std::string dialogue = piped.out;

  std::vector<std::string> forced = args;
  forced.push_back("--progress");
  const RunResult asked = RunTool(forced);
  EXPECT_EQ(asked.out, dialogue);
  for (const char* piece : {"\rreading slow.png ", "\rcutting slow.png ", "\rwriting slow_result.png "})
    EXPECT_NE(asked.err.find(piece), std::string::npos) << piece << asked.err;
  const std::string last = "\r\x1b[Kwrote ./slow_result.png\n"; // erased when done
  EXPECT_EQ(asked.err.substr(asked.err.size() - last.size()), last);

  // On a terminal (a pseudo-terminal made by script) it shows by itself;
  // standard output goes to a file, so only standard error is the terminal.
  std::string command = "cd '" + dir.path().string() + "' && ./spritestrip";
  for (const auto& a : args)
    command += " '" + a + "'";
  command += " >out.txt </dev/null";
  RunOptions options; // script reads an empty pipe: it needs some standard input
  const RunResult terminal = RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, options);
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"), dialogue);
  EXPECT_NE(terminal.out.find("writing slow_result.png "), std::string::npos) << terminal.out;

  const RunResult quiet = RunProgram("/usr/bin/script", {"-qec", command + " -q", "/dev/null"}, options);
  EXPECT_EQ(quiet.out.find('%'), std::string::npos) << quiet.out;
}

// A relative path is taken in the program's directory unless --out is
// given: the line about a missing one says where it was looked for.
TEST_F(SkippedArguments, AMissingRelativePathNamesTheDirectorySearched)
{
  const std::string here = fs::canonical(dir.path()).string();
  const std::string hint = "; relative paths are taken there: use --out . to work in the current folder\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"missing.png"}, "\"missing.png\": no such file in " + here + hint},
      {{"sub/missing.png"}, "\"sub/missing.png\": no such file in " + here + hint},
      {{here + "/missing.png"}, "\"" + here + "/missing.png\": no such file; skipped\n"},
      {{"--out", ".", "missing.png"}, "\"missing.png\": no such file; skipped\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = {"-b", "255,0,255"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunTool(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

// Each stage's line counts up once, from 0 % to 100 %: "reading" too, whose
// decoders may seek back to the start of the file, and each page's
// "writing".
TEST_F(SkippedArguments, EachStageOfProgressCountsFromZeroToAHundredOnce)
{
  Image sheet = MakeImage(300, 200, 0xFFFF00FF);
  for (size_t i = 0; i < sheet.argb.size(); i += 7)
    sheet.argb[i] = 0xFF000000 | static_cast<uint32_t>(i * 2654435761u >> 8);
  EncodePng(dir / "noisy.png", sheet);
  EncodePng(dir / "rgb.png", sheet, PngLayout::Rgb);
  // Some 8,500 single pixels: two pages each, and sprite lines that leave
  // in batches, erasing the line as they go.
  const RunResult run = RunTool({"--progress", "-b", "255,0,255", "-o", ".", "--layout", "rows", "--max-size",
                                 "160x160", "noisy.png", "rgb.png"});
  ASSERT_EQ(run.status, 0) << run.err;

  // "\rLABEL N%\x1b[K" draws, "\r\x1b[K" erases; percentages by label, in
  // the order the labels first came.
  std::vector<std::pair<std::string, std::vector<int>>> stages;
  for (size_t at = run.err.find('\r'); at != std::string::npos; at = run.err.find('\r', at + 1)) {
    const size_t end = run.err.find("%\x1b[K", at);
    if (run.err.compare(at + 1, 3, "\x1b[K") == 0 || end == std::string::npos)
      continue;
    const std::string text = run.err.substr(at + 1, end - at - 1);
    const size_t space = text.rfind(' ');
    const std::string label = text.substr(0, space);
    if (stages.empty() || stages.back().first != label)
      stages.push_back({label, {}});
    stages.back().second.push_back(std::stoi(text.substr(space + 1)));
  }
  std::vector<std::string> labels;
  for (const auto& [label, percents] : stages) {
    SCOPED_TRACE(label);
    labels.push_back(label);
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end(), std::greater_equal<int>()), percents.end());
  }
  const std::vector<std::string> expected = {"reading noisy.png", "cutting noisy.png", "writing noisy_result.png",
                                             "writing noisy_result_1.png", "reading rgb.png", "cutting rgb.png",
                                             "writing rgb_result.png", "writing rgb_result_1.png"};
  EXPECT_EQ(labels, expected) << run.err;
}

} // namespace
} // namespace test
