// What a run writes: never over a file it wrote itself or a file named on
// the command line, nothing left behind when a signal ends it, permissions
// kept, and file names taken as Linux users have them.

#include <signal.h>
#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>

#include "app/output_files.h"
#include "tests/test_support.h"

namespace test {
namespace {

// Pixels are 0xAARRGGBB. MAGENTA is the colour the runs below give as --background 255,0,255, so
// it separates sprites and BLACK makes them.
constexpr uint32_t MAGENTA = 0xFFFF00FF, BLACK = 0xFF000000;

// Sprites of one black pixel each, in a row, one magenta column apart.
Image Dots(int count)
{
  // Dots(2) is 3 pixels wide: black, magenta, black. The count must be at least 1, since 0 would
  // ask for a width of -1.
  Image image = MakeImage(2 * count - 1, 1, MAGENTA);
  for (int i = 0; i < count; ++i)
    image.argb[static_cast<size_t>(2 * i)] = BLACK;
  return image;
}

// One run of the program in a directory of its own. The last entry of sheets has a second role:
// its bytes are compared before and after the run, so the file most at risk belongs there.
struct OverwriteCase {
  const char* name;
  std::vector<std::string> sheets; // each made as Dots(2)
  std::vector<std::string> args;
  // The whole of standard error, compared exactly, so the "wrote" lines and their order count as
  // much as the refusals.
  std::string err;
  std::vector<std::string> written;
};

// A refused file costs the run its status but does not stop it: the sheets and split files that
// collide with nothing are still written, and the status is 1 in each case.
TEST(OutputFiles, NothingIsWrittenOverWhatTheRunWroteOrWasGiven)
{
  // In the split case hero.png has two sprites, so its files would be hero_0000.png and
  // hero_0001.png. The second is also an input, so it is refused, while hero_0001.png is later
  // read unharmed and split into hero_0001_0000.png and hero_0001_0001.png.
  const OverwriteCase cases[] = {
    // Each line names the sheet that lost and, for a file of this run, the
    // sheet that wrote it.
    {"one result name for three sheets",
     {"a/sheet.png", "b/sheet.png", "a/sheet.bmp"},
     {"--out", ".", "a/sheet.png", "b/sheet.png", "a/sheet.bmp"},
     "wrote ./sheet_result.png\n"
     "\"b/sheet.png\": cannot write \"./sheet_result.png\": it would replace \"./sheet_result.png\", written "
     "earlier in this run for \"a/sheet.png\"\n"
     "\"a/sheet.bmp\": cannot write \"./sheet_result.png\": it would replace \"./sheet_result.png\", written "
     "earlier in this run for \"a/sheet.png\"\n",
     {"sheet_result.png"}},
    {"a split file over an input",
     {"hero.png", "hero_0001.png"},
     {"--split", "--out", ".", "hero.png", "hero_0001.png"},
     "\"hero.png\": cannot write \"./hero_0001.png\": it would replace \"hero_0001.png\", named on the command "
     "line\nwrote ./hero_result.png, ./hero_0000.png\n"
     "wrote ./hero_0001_result.png, ./hero_0001_0000.png, ./hero_0001_0001.png\n",
     {"hero_0000.png", "hero_result.png", "hero_0001_0000.png", "hero_0001_0001.png", "hero_0001_result.png"}},
    {"a missing input compared by path",
     {"hero.png"},
     {"--out", "out", "hero.png", "out/../out/hero_result.png"},
     "\"hero.png\": cannot write \"out/hero_result.png\": it would replace \"out/../out/hero_result.png\", named "
     "on the command line\n\"out/../out/hero_result.png\": no such file; skipped\n",
     {}},
  };
  for (const OverwriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // All sheets are encoded as PNG, even the one named .bmp, which still gets as far as its
    // refused write. The directories must be made first, as a/ and b/ do not exist in a new
    // TempDir.
    for (const std::string& sheet : c.sheets) {
      fs::create_directories((dir / sheet).parent_path());
      EncodePng(dir / sheet, Dots(2));
    }
    // Taken before the run, to show afterwards that the input was not replaced.
    const std::string input = ReadFileBytes(dir / c.sheets.back());
    RunOptions options;
    options.workingDirectory = dir.path();
    // The background is put in front of the case's own arguments, so the table holds just what
    // differs between cases.
    const RunResult run = RunProgram(SPRITESTRIP_BINARY, [&] {
      std::vector<std::string> args = {"--background", "255,0,255"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      return args;
    }(), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFileBytes(dir / c.sheets.back()), input);
    for (const std::string& name : c.written)
      EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_FALSE(HasTemporaryFiles(dir.path()));
  }
}

// Mask 027 takes group write and all rights of others from the usual 0666, which leaves 0640 for
// the new b_result.png. The older a_result.png is given its mode by hand before the run.
TEST(OutputFiles, AReplacedResultKeepsItsModeAndANewOneFollowsTheUmask)
{
  TempDir dir;
  EncodePng(dir / "a.png", Dots(1));
  EncodePng(dir / "b.png", Dots(1));
  // A result from before the run is neither written by this run nor named on the command line, so
  // it may be replaced. The last check shows that it was, and not merely left with its mode.
  WriteFileBytes(dir / "a_result.png", "earlier");
  fs::permissions(dir / "a_result.png", fs::perms(0640));
  RunOptions options;
  options.workingDirectory = dir.path();
  options.prefix = "umask 027;";
  const RunResult run = RunProgram(SPRITESTRIP_BINARY, {"--background", "255,0,255", "--out", ".", "a.png", "b.png"},
                                   options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fs::status(dir / "a_result.png").permissions(), fs::perms(0640));
  EXPECT_EQ(fs::status(dir / "b_result.png").permissions(), fs::perms(0640));
  EXPECT_NE(ReadFileBytes(dir / "a_result.png"), "earlier");
}

// A temporary name fits beside any name the system allows.
TEST(OutputFiles, TheLongestNameCanBeWritten)
{
  TempDir dir;
  // Linux allows 255 bytes in a file name. "_result.png" takes 11, so the base is 244 letters and
  // the result's name is exactly 255. A temporary name made by adding to that name would be too
  // long to create.
  const std::string base(255 - std::string("_result.png").size(), 'n');
  EncodePng(dir / (base + ".png"), Dots(1));
  RunOptions options;
  options.workingDirectory = dir.path();
  const RunResult run = RunProgram(SPRITESTRIP_BINARY, {"--background", "255,0,255", "--out", ".", base + ".png"},
                                   options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / (base + "_result.png")));
}

// An --out directory that cannot be had gives one line naming it and why,
// and status 1, before any sheet is read.
TEST(OutputFiles, AnOutDirectoryThatCannotBeHadIsOneLine)
{
  TempDir dir;
  EncodePng(dir / "a.png", Dots(1));
  // The two links point at each other, so following either one never ends and the system reports a
  // loop.
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  // The link itself exists but its target does not, so making a directory of that name fails with
  // "File exists", though nothing can be reached through it.
  fs::create_symlink("nowhere/deeper", dir / "dangling");
  WriteFileBytes(dir / "file", "");
  const struct {
    const char* out;
    const char* why;
  } cases[] = {
      {"loop1", "Too many levels of symbolic links"},
      {"loop1/sub", "Too many levels of symbolic links"},
      {"dangling", "File exists"},
      {"file", "Not a directory"},
      {"file/sub", "Not a directory"},
  };
  RunOptions options;
  options.workingDirectory = dir.path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    const RunResult run = RunProgram(SPRITESTRIP_BINARY, {"--background", "255,0,255", "--out", c.out, "a.png"}, options);
    EXPECT_EQ(run.status, 1);
    // The reason is the system's own error text, and the path is repeated as it was given, not
    // resolved.
    EXPECT_EQ(run.err, "cannot make the directory \"" + std::string(c.out) + "\": " + c.why + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// The process ends of the signal itself, and the half-written file goes.
TEST(OutputFilesDeathTest, ASignalMidWriteLeavesNothing)
{
  // The threadsafe style runs the test binary afresh for the child instead of going on in a forked
  // copy.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // By default each of these ends the process, and each can be caught. SIGRTMIN and SIGRTMAX are
  // the two ends of the real-time range.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                     SIGPROF, SIGPWR, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    EXPECT_EXIT(
        {
          // googletest starts the child with SIGPROF ignored, and an ignored
          // signal is left ignored: each signal starts at its default here.
          std::signal(signal, SIG_DFL);
          OutputFiles files(dir.path().string() + "/");
          files.Write("result.png", [&](IoStream& stream) {
            // The bytes are written and flushed before the signal is raised, so it arrives while
            // the file is begun and Write has not returned. The exit with 0 further down is
            // reached only if the signal failed to end the process, and KilledBySignal then fails
            // the test.
            stream.WriteBytes("partial", 7);
            stream.Flush();
            raise(signal);
            return true;
          });
          std::exit(0);
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

// The name is held in three forms because they differ: the bytes on disk, the text shown to the
// user and the bytes of the result's name. For the Latin-1 case, byte E9 is shown as U+FFFD (EF BF
// BD), yet the result's name keeps E9.
struct NameCase {
  const char* name;
  std::string file;
  std::string shown;  // in the "Bild" line
  std::string result; // empty: none expected
};

TEST(OutputFiles, FileNamesAsLinuxHasThem)
{
  const NameCase cases[] = {
    {"UTF-8", "h\xC3\xA9ro.png", "h\xC3\xA9ro.png", "h\xC3\xA9ro_result.png"},
    {"Latin-1 byte", "h\xE9ro.png", "h\xEF\xBF\xBDro.png", "h\xE9ro_result.png"},
    {"a hidden file", ".hidden", ".hidden", ".hidden_result.png"},
    {"backslash and colons", "a\\b::c:d.png", "a\\b::c:d.png", "a\\b::c:d_result.png"},
    {"line feed", "a\nb.png", "a\\nb.png", "a\nb_result.png"},
    {"escape", "a\x1B[2Jb.png", "a\\x1b[2Jb.png", "a\x1B[2Jb_result.png"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    EncodePng(dir / c.file, Dots(1));
    RunOptions options;
    options.workingDirectory = dir.path();
    // No background is given here, so the run gets an empty line on standard input.
    options.input = "\n";
    const RunResult run = RunProgram(SPRITESTRIP_BINARY, {"--out", ".", c.file}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    // The dialogue ends its lines with CR LF, so the text before the first pair is the line with
    // the name. An escaped line feed cannot cut it short.
    EXPECT_EQ(run.out.substr(0, run.out.find("\r\n")), "Bild \"" + c.shown + "\" (1)");
    EXPECT_TRUE(fs::exists(dir / c.result));
  }
}

TEST(OutputFiles, ControlCharactersAreEscapedOnStandardError)
{
  TempDir dir;
  // The sheet is background throughout, so there is no sprite to write. That earns a message but
  // still status 0.
  EncodePng(dir / "a\nb.png", MakeImage(2, 2, MAGENTA));
  RunOptions options;
  options.workingDirectory = dir.path();
  const RunResult run = RunProgram(SPRITESTRIP_BINARY, {"--background", "255,0,255", "--out", ".", "a\nb.png"},
                                   options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "\"a\\nb.png\": no sprites; nothing written\n");
}

} // namespace
} // namespace test
