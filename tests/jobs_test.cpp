// --jobs N: sheets processed side by side print, number, report and write
// exactly what the one-at-a-time run does.

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace test {
namespace {

// A magenta sheet of width x height holding count black squares of side
// size, placed along a diagonal walk so that they never touch.
Image Sheet(int width, int height, int count, int size)
{
  Image image = MakeImage(width, height, 0xFFFF00FF);
  int x = 1, y = 1;
  for (int i = 0; i < count; ++i) {
    for (int dy = 0; dy < size; ++dy)
      for (int dx = 0; dx < size; ++dx)
        image.argb[static_cast<size_t>(y + dy) * width + x + dx] = 0xFF000000 + static_cast<uint32_t>(i * 37);
    x += size + 2 + i % 3;
    if (x + size + 1 >= width) {
      x = 1 + i % 2;
      y += size + 2;
    }
  }
  return image;
}

// Every file below dir with its bytes, by path relative to dir.
std::map<std::string, std::string> FilesBelow(const fs::path& dir)
{
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = ReadFileBytes(entry.path());
  return files;
}

// The same arguments in a fresh copy of the same files, with --jobs jobs.
RunResult RunInFreshCopy(const TempDir& dir, const std::string& jobs)
{
  fs::path tool = InstallTool(dir.path());
  EncodePng(dir / "big.png", Sheet(600, 400, 300, 9));
  EncodePng(dir / "a.png", Sheet(40, 30, 5, 3));
  WriteFileBytes(dir / "notes.txt", "not an image");
  EncodePng(dir / "empty.png", MakeImage(8, 8, 0xFFFF00FF));
  fs::create_directories(dir / "one");
  fs::create_directories(dir / "two");
  EncodePng(dir / "one/x.png", Sheet(30, 20, 3, 2));
  EncodePng(dir / "two/x.png", Sheet(50, 20, 6, 2)); // its result would replace one/x's
  EncodePng(dir / "y.png", Sheet(30, 30, 4, 4));
  fs::create_directories(dir / "out");
  EncodePng(dir / "out/y_result.png", Sheet(20, 20, 2, 3)); // y's result would replace this input
  EncodePng(dir / "b.png", Sheet(300, 200, 100, 7));
  EncodePng(dir / "c.png", Sheet(64, 64, 12, 5));

  RunOptions options;
  options.closeInput = true;
  options.workingDirectory = dir.path();
  return RunProgram(tool,
                    {"--jobs", jobs, "-b", "auto", "--json", "--split", "-o", "out", "big.png", "a.png", "notes.txt",
                     "missing.png", "empty.png", "one/x.png", "two/x.png", "y.png", "out/y_result.png", "b.png",
                     "c.png"},
                    options);
}

TEST(Jobs, ThreeAtOnceGiveTheOneAtATimeLinesStatusAndFiles)
{
  TempDir one, three;
  const RunResult alone = RunInFreshCopy(one, "1");
  const RunResult together = RunInFreshCopy(three, "3");

  EXPECT_EQ(alone.status, 1);
  std::fprintf(stderr, "%s---\n%s", alone.err.c_str(), alone.out.substr(0, 300).c_str());
  EXPECT_EQ(together.status, alone.status);
  EXPECT_EQ(together.out, alone.out);
  EXPECT_EQ(together.err, alone.err);
  // The one-at-a-time run says what the test means it to.
  EXPECT_NE(alone.out.find("Bild \"a.png\" (2)\r\n"), std::string::npos) << alone.out;
  EXPECT_NE(alone.out.find("Bild \"c.png\" (9)\r\n"), std::string::npos) << alone.out;
  for (const char* line : {"\"notes.txt\": not an image, or damaged; skipped\n",
                           "\"missing.png\": no such file; skipped\n", "\"empty.png\": no sprites; nothing written\n",
                           "cannot write \"out/x_result.png\": it would replace \"out/x_result.png\", written earlier",
                           "cannot write \"out/y_result.png\": it would replace \"out/y_result.png\", named on the "})
    EXPECT_NE(alone.err.find(line), std::string::npos) << line << "\n" << alone.err;

  const auto files = FilesBelow(one / "out");
  EXPECT_GT(files.size(), 400u);
  EXPECT_TRUE(FilesBelow(three / "out") == files);
  EXPECT_FALSE(HasTemporaryFiles(three / "out"));
}

TEST(Jobs, MoreThanOneNeedsTheBackgroundGivenAndAtMostSixtyFour)
{
  TempDir dir;
  fs::path tool = InstallTool(dir.path());
  EncodePng(dir / "a.png", Sheet(40, 30, 5, 3));
  RunOptions options;
  options.input = "\n";
  options.workingDirectory = dir.path();
  const RunResult asked = RunProgram(tool, {"--jobs", "2", "a.png"}, options);
  EXPECT_EQ(asked.status, 2);
  EXPECT_EQ(asked.out, "");
  EXPECT_EQ(asked.err,
            "spritestrip: --jobs above 1 needs --background: the colour answers are read in order\n");
  for (const char* value : {"0", "65", "x"}) {
    const RunResult bad = RunProgram(tool, {"-b", "auto", "--jobs", value, "a.png"}, options);
    EXPECT_EQ(bad.status, 2) << value;
    EXPECT_EQ(bad.out, "") << value;
  }
  // One job keeps the dialogue.
  const RunResult dialogue = RunProgram(tool, {"--jobs", "1", "-o", ".", "a.png"}, options);
  EXPECT_EQ(dialogue.status, 0) << dialogue.err;
  EXPECT_NE(dialogue.out.find("Gib die Hintergrundfarbe ein"), std::string::npos) << dialogue.out;
}

} // namespace
} // namespace test
