#include <cstdio>

#include "app/options.h"
#include "app/run_driver.h"
#include "console/process.h"

namespace {

// Exit status of a usage error: nothing was processed.
constexpr int USAGE_ERROR = 2;

} // namespace

int main(int argc, char** argv)
{
  const std::vector<String> args = MakeArgumentList(argc, argv);
  const CommandLine line = ParseCommandLine(args);
  switch (line.action) {
  case CommandLine::Action::Help:
    std::fputs(UsageText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  case CommandLine::Action::Version:
    std::fputs(VersionText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  case CommandLine::Action::UsageError:
    std::fprintf(stderr, "spritestrip: %s\n", line.error.c_str());
    return USAGE_ERROR;
  case CommandLine::Action::Run:
    break;
  }
  // With --out, paths are a command-line user's: relative to where the tool
  // was started. Otherwise they refer to the program's directory.
  const bool enterProgramDirectory = !line.options.outDir;
  return RunProcess([&] { return RunDriver(args, line.firstFile, line.options); }, enterProgramDirectory);
}
