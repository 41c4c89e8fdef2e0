#include <cstdio>

#include "app/options.h"
#include "app/run_driver.h"
#include "console/process.h"
#include "console/standard_error.h"

namespace {

// Exit status of a usage error: nothing was processed.
constexpr int USAGE_ERROR = 2;

int PrintAndExit(const std::string& text)
{
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
  const CommandLine line = ParseCommandLine(MakeArgumentList(argc, argv));
  switch (line.action) {
  case CommandLine::Action::Help:
    return PrintAndExit(UsageText());
  case CommandLine::Action::Version:
    return PrintAndExit(VersionText());
  case CommandLine::Action::UsageError:
    ReportLine("spritestrip: " + line.error);
    return USAGE_ERROR;
  case CommandLine::Action::Run:
    break;
  }
  // With --out, paths are a command-line user's: relative to where the tool
  // was started. Otherwise they refer to the program's directory.
  const bool enterProgramDirectory = !line.options.outDir;
  return RunProcess([&] { return RunDriver(line.files, line.options); }, enterProgramDirectory);
}
