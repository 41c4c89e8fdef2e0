/*
 * Checks the path and argument helpers by direct calls, and RunProcess in a forked child, because
 * it changes the working directory and the tests need its standard streams redirected. RunInChild
 * gathers the child's output, error text, final directory and exit status through pipes and
 * waitpid, and the tests compare these with what each body should lead to.
 */
#include "console/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/dialogue.h"
#include "console/io_stream.h"
#include "console/text_stream.h"

namespace {

TEST(ProgramDirectoryOf, Cases)
{
  struct Case {
    std::string file;
    std::string directory;
  };
  // The result is the text before the last slash, without that slash. A file directly under the
  // root gives an empty string, while a drive root keeps its slash: "C:/x" gives "C:/".
  const std::vector<Case> cases = {
    {"/usr/bin/x", "/usr/bin"},
    {"/x", ""},
    {"x", ""},
    {"", ""},
    {"C:/x", "C:/"},
    {"C:/tools/x", "C:/tools"},
    {"a/b", "a"},
    {"/a/", "/a"},
    {"//server/share/x", "//server/share"},
    {"/", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgramDirectoryOf(c.file), c.directory) << c.file;
}

TEST(MakeArgumentList, ByteForByte)
{
  std::string program = "./spritestrip";
  std::string a = "sheet.png";
  std::string b = "h\xC3\xA4.png";
  std::vector<char*> argv = {program.data(), a.data(), b.data(), nullptr};
  auto list = MakeArgumentList(3, argv.data());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], "./spritestrip");
  EXPECT_EQ(list[1], "sheet.png");
  EXPECT_EQ(list[2], "h\xC3\xA4.png");

  // The same array with a count of 1: the count ends the list, not the null pointer.
  auto only = MakeArgumentList(1, argv.data());
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0], "./spritestrip");
}

struct ChildResult {
  int status = -1;
  std::string err;
  std::string out;
  std::string cwd;
};

// Runs RunProcess(body) in a child with standard output and error on pipes;
// the child reports its working directory after the run on a third pipe.
template <typename Body>
ChildResult RunInChild(Body body, bool closeStdout = false)
{
  int err[2], out[2], dir[2];
  EXPECT_EQ(::pipe(err), 0);
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(dir), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(err[1], 2);
    ::dup2(out[1], 1);
    ::close(err[0]);
    ::close(out[0]);
    ::close(dir[0]);
    // Both descriptors of the pipe's write end must go, so that writes to descriptor 1 fail.
    if (closeStdout) {
      ::close(out[1]);
      ::close(1);
    }
    // _exit below flushes no stdio buffers and runs no exit handlers, so the child never returns
    // into the test runner.
    int status = RunProcess(body);
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd))
      (void)!::write(dir[1], cwd, std::strlen(cwd));
    ::_exit(status);
  }
  ::close(err[1]);
  ::close(out[1]);
  ::close(dir[1]);
  // read reports the end only when no write end is open, which is why the parent closed its own
  // copies first.
  auto drain = [](int fd) {
    std::string s;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
      s.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return s;
  };
  ChildResult result;
  result.out = drain(out[0]);
  result.err = drain(err[0]);
  result.cwd = drain(dir[0]);
  // Waiting comes after draining, since a child blocked on a full pipe would never exit.
  int status = 0;
  ::waitpid(child, &status, 0);
  // Only the low 8 bits of an exit status arrive, so -1 would read as 255. Death by signal 9 gives
  // 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string SelfDirectory()
{
  return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

TEST(RunProcess, NormalRunFlushesAndEntersProgramDirectory)
{
  auto r = RunInChild([] {
    StandardText().WriteString(u"unflushed \u00E4");
    return 0;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "unflushed \xC3\xA4");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.cwd, SelfDirectory());
}

TEST(RunProcess, BodyStatusIsReturned)
{
  EXPECT_EQ(RunInChild([] { return 3; }).status, 3);
}

TEST(RunProcess, StreamErrorGivesTextAndStatus255)
{
  // The return type is spelled out because a lambda that only throws would deduce void. Text
  // printed before the throw must still arrive.
  auto r = RunInChild([]() -> int {
    PrintLine(u"before");
    throw StreamReadException();
  });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "Error reading from stream");
  EXPECT_EQ(r.out, "before\r\n");
}

TEST(RunProcess, OtherErrors)
{
  auto alloc = RunInChild([]() -> int { throw std::bad_alloc(); });
  EXPECT_EQ(alloc.status, 255);
  EXPECT_EQ(alloc.err, "Out of memory");

  auto runtime = RunInChild([]() -> int { throw std::runtime_error("boom"); });
  EXPECT_EQ(runtime.status, 255);
  EXPECT_EQ(runtime.err, "boom");

  auto other = RunInChild([]() -> int { throw 42; });
  EXPECT_EQ(other.status, 255);
  EXPECT_FALSE(other.err.empty());
}

TEST(RunProcess, EndOfStandardInputAtPrompt)
{
  // Standard input of the child at its end: AskLine fails with the read error.
  auto r = RunInChild([] {
    // Reading /dev/null gives end of file at once, yet the prompt must already have been written.
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    AskLine(u"|> ");
    return 0;
  });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "Error reading from stream");
  EXPECT_EQ(r.out, "|> ");
}

TEST(RunProcess, StandardOutputThatTakesNothing)
{
  // The body itself returns 0, so the 255 comes from the failed write alone.
  auto r = RunInChild(
      [] {
        PrintLine(u"lost");
        return 0;
      },
      true);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "Error writing to stream");
}

} // namespace
