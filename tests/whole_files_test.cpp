// Every file is written whole or not at all, and says so once: buffers and
// atlases of any size reach the file complete, a sheet whose files the disk
// refuses fails with one line, file names that would meet are refused
// before anything is written, and a signal leaves no temporary file behind,
// however many sheets are being written at once.

#include <sys/mman.h>

#include <climits>
#include <cstring>
#include <map>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/atlas/atlas.h"
#include "console/io_stream.h"
#include "tests/test_support.h"

namespace test {
namespace {

constexpr uint32_t MAGENTA = 0xFFFF00FF;

// Takes whatever it is given, counting it, and keeps the bytes that land at
// the watched offsets.
class CountingStream : public IoStream {
public:
  explicit CountingStream(std::vector<uint64_t> watched) : _watched(std::move(watched)) {}

  int32_t Write(const void* buffer, int32_t count) override
  {
    largest = std::max(largest, count);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (uint64_t at : _watched)
      if (at >= total && at < total + static_cast<uint64_t>(count))
        seen[at] = bytes[at - total];
    total += static_cast<uint64_t>(count);
    return count;
  }

  uint64_t total = 0;
  int32_t largest = 0;
  std::map<uint64_t, uint8_t> seen;

private:
  std::vector<uint64_t> _watched;
};

// 4.5 GiB handed over at once, as an atlas of millions of frames or a
// one-row result would be: it used to be cut to a 32-bit count, so that
// between 2 and 4 GiB nothing at all was written. The buffer is a mapping
// of zero pages that only the marked bytes touch.
TEST(WholeFiles, ABufferPastFourGibibytesIsHandedOnWhole)
{
  const uint64_t size = (uint64_t{9} << 29) + 3;
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* bytes = static_cast<uint8_t*>(mapped);
  const std::vector<uint64_t> marks = {0,           (1ull << 31) - 1, 1ull << 31, (1ull << 32) - 1,
                                       1ull << 32,  (1ull << 32) + 1, size - 1};
  for (size_t i = 0; i < marks.size(); ++i)
    bytes[marks[i]] = static_cast<uint8_t>(i + 1);

  CountingStream stream(marks);
  stream.WriteAll(bytes, size);
  EXPECT_EQ(stream.total, size);
  EXPECT_GT(stream.largest, 0);
  for (size_t i = 0; i < marks.size(); ++i)
    EXPECT_EQ(stream.seen[marks[i]], i + 1) << "at " << marks[i];
  munmap(mapped, size);
}

// An atlas is handed to its file in chunks of a bounded size as it is
// written, never made whole in memory first.
TEST(WholeFiles, AnAtlasIsStreamedInBoundedChunks)
{
  Atlas atlas;
  atlas.name = "sheet";
  atlas.sheet = "sheet.png";
  atlas.pages = {{"sheet_result.png", 4096, 4096}};
  constexpr int32_t FRAMES = 5000;
  for (int32_t i = 0; i < FRAMES; ++i) {
    AtlasFrame frame;
    frame.name = "frame_" + std::to_string(i);
    frame.frame = {i % 4096, i / 4096, 1, 1};
    frame.sheet = {i, 0, 1, 1};
    atlas.frames.push_back(frame);
  }
  for (const AtlasFormat& format : AtlasFormats()) {
    SCOPED_TRACE(format.name);
    size_t chunks = 0, largest = 0;
    std::string whole;
    AtlasText text([&](std::string_view chunk) {
      ++chunks;
      largest = std::max(largest, chunk.size());
      whole.append(chunk);
    });
    format.write(atlas, text);
    text.Flush();
    EXPECT_GT(chunks, 3u);
    EXPECT_LT(largest, AtlasText::CHUNK + 4096);
    EXPECT_EQ(whole, WholeText(format.write, atlas));
    if (std::string(format.ending).find(".json") != std::string::npos) {
      EXPECT_EQ(nlohmann::json::parse(whole)["frames"].size(), static_cast<size_t>(FRAMES));
    }
  }
}

// A sheet of n x n squares of noise, each size pixels on a side with a
// magenta pixel around it: PNGs that do not compress.
Image NoiseSquares(int n, int size, uint32_t seed)
{
  std::mt19937 random(seed);
  const int step = size + 1;
  Image image = MakeImage(n * step + 1, n * step + 1, MAGENTA);
  for (int cy = 0; cy < n; ++cy)
    for (int cx = 0; cx < n; ++cx)
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
          image.argb[static_cast<size_t>(1 + cy * step + y) * image.width + 1 + cx * step + x] =
              0xFF000000 | (random() & 0x7F7F7F);
  return image;
}

class WholeFilesRun : public ::testing::Test {
protected:
  TempDir dir;
  fs::path tool = InstallTool(dir.path());

  RunResult Run(std::vector<std::string> args, const std::string& prefix = {})
  {
    args.insert(args.begin(), {"--background", "255,0,255", "--quiet"});
    RunOptions options;
    options.closeInput = true;
    options.workingDirectory = dir.path();
    options.prefix = prefix;
    return RunProgram(tool, args, options);
  }
};

// The file size limit refuses every sprite file of the first sheet: one
// line says so and counts the rest, which are not even tried, and the next
// sheet is written.
TEST_F(WholeFilesRun, ADiskThatRefusesASheetsFilesGivesOneLine)
{
  EncodePng(dir / "a.png", NoiseSquares(6, 32, 1));
  EncodePng(dir / "b.png", MakeImage(3, 3, 0xFF0000FF));
  const RunResult run = Run({"--split", "--json", "a.png", "b.png"}, "ulimit -f 2;");
  EXPECT_EQ(run.status, 1);
  // 36 sprite files, the result and its atlas: the first fails, 37 more are
  // not written.
  EXPECT_EQ(run.err, "cannot write \"a_0000.png\": File too large, nor 37 more files of \"a.png\"\n");
  EXPECT_FALSE(fs::exists(dir / "a_0000.png"));
  EXPECT_FALSE(fs::exists(dir / "a_result.png"));
  EXPECT_TRUE(fs::exists(dir / "b_result.png"));
  EXPECT_FALSE(HasTemporaryFiles(dir.path()));
}

// A sprite file that would take the name of another file of the sheet, or
// of another sprite once its name is made a file name, is refused before
// anything of the sheet is written.
TEST_F(WholeFilesRun, SpriteFileNamesMayNotMeetTheSheetsOtherFiles)
{
  EncodePng(dir / "one.png", MakeImage(3, 3, 0xFF0000FF));
  Image two = MakeImage(7, 3, MAGENTA);
  for (int y = 0; y < 3; ++y)
    for (int x : {0, 1, 2, 4, 5, 6})
      two.argb[static_cast<size_t>(y) * 7 + x] = 0xFF000000u | static_cast<uint32_t>(x * 30);
  EncodePng(dir / "two.png", two);
  WriteFileBytes(dir / "two.json", R"({"frames": {
    "walk/1": {"frame": {"x": 0, "y": 0, "w": 3, "h": 3}},
    "walk_1": {"frame": {"x": 4, "y": 0, "w": 3, "h": 3}}}})");
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"--split", "--name", "{sheet}_result", "one.png"},
       "\"one.png\": --split: frame \"one_result\" would be written as \"one_result.png\", a file the sheet writes "
       "itself (see --name); nothing written\n"},
      {{"--split", "--preview", "--name", "{sheet}_preview", "one.png"},
       "\"one.png\": --split: frame \"one_preview\" would be written as \"one_preview.png\", a file the sheet writes "
       "itself (see --name); nothing written\n"},
      {{"--split", "--from-atlas", "two.json", "two.png"},
       "\"two.png\": --split: frames \"walk/1\" and \"walk_1\" would both be written as \"walk_1.png\" (see "
       "--name); nothing written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.line);
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "spritestrip" || name == "one.png" || name == "two.png" || name == "two.json") << name;
    }
  }
}

// Two sheets written at once, each into hundreds of sprite files, ended by
// a signal at moments spread over the run: no temporary file is ever left,
// whichever thread was making one when the signal came.
TEST_F(WholeFilesRun, ASignalLeavesNoTemporaryFileWhateverTheJobs)
{
  std::vector<std::string> args = {"--jobs", "2", "--split", "--out", "out"};
  for (int i = 0; i < 4; ++i) {
    const std::string name = "s" + std::to_string(i) + ".png";
    EncodePng(dir / name, NoiseSquares(20, 3, static_cast<uint32_t>(i)));
    args.push_back(name);
  }
  for (int run = 0; run < 24; ++run) {
    fs::remove_all(dir / "out");
    const std::string delay = std::to_string((20 + run * 15) / 1000.0);
    SCOPED_TRACE(delay);
    const RunResult result = Run(args, "timeout -s TERM " + delay);
    if (fs::exists(dir / "out")) {
      EXPECT_FALSE(HasTemporaryFiles(dir / "out"));
    }
    if (result.status == 0)
      break; // the whole job fits in less time than the signal waits
  }
}

} // namespace
} // namespace test
