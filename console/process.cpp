#include "console/process.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <new>
#include <string>

#include "console/dialogue.h"
#include "console/io_stream.h"
#include "console/standard_error.h"
#include "console/text_stream.h"

namespace {

// The full path of the running program file; empty when it cannot be had.
std::string RunningProgramFile()
{
  std::string path(256, '\0');
  for (;;) {
    ssize_t got = ::readlink("/proc/self/exe", path.data(), path.size());
    if (got < 0)
      return std::string();
    if (static_cast<size_t>(got) < path.size()) {
      path.resize(static_cast<size_t>(got));
      return path;
    }
    if (path.size() >= (1u << 20))
      return std::string();
    path.resize(path.size() * 2);
  }
}

// The working directory becomes the program's directory, so relative paths
// and results refer to it; silently kept when there is none or the change
// fails.
void EnterProgramDirectory()
{
  std::string programFile = RunningProgramFile();
  for (char& c : programFile)
    if (c == '\\')
      c = '/';
  const std::string directory = ProgramDirectoryOf(programFile);
  if (directory.empty())
    return;
  if (::chdir(directory.c_str()) != 0) {
    // Refused: the run goes on in the launch directory, without a message.
  }
}

constexpr int ERROR_STATUS = 255;

} // namespace

std::string ProgramDirectoryOf(const std::string& programFile)
{
  const size_t slash = programFile.rfind('/');
  if (slash == std::string::npos || slash == 0)
    return std::string();
  if (programFile[slash - 1] == ':')
    return programFile.substr(0, slash + 1);
  return programFile.substr(0, slash);
}

std::vector<std::string> MakeArgumentList(int argc, char** argv)
{
  std::vector<std::string> arguments;
  arguments.reserve(argc > 0 ? static_cast<size_t>(argc) : 0);
  for (int i = 0; i < argc; ++i)
    arguments.push_back(argv[i] ? std::string(argv[i]) : std::string());
  return arguments;
}

int RunProcess(const std::function<int()>& body, bool enterProgramDirectory)
{
  // A reader that has gone makes write(2) fail with EPIPE instead of killing
  // the process, so the failure surfaces as StreamWriteException.
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a file size limit makes the write fail with EFBIG, so a result
  // cut short is cleaned up and reported instead of the process dying.
  std::signal(SIGXFSZ, SIG_IGN);

  bool failed = true;
  std::string failure;
  int status = 0;
  try {
    if (enterProgramDirectory)
      EnterProgramDirectory();
    status = body();
    failed = false;
  } catch (const StreamException& e) {
    failure = e.what();
  } catch (const std::bad_alloc&) {
    failure = "Out of memory";
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "Unknown error";
  }

  if (failed) {
    // Like the runtime's normal exit: buffered output still goes out (before
    // the failure, which came after it), and a failure to write it changes
    // nothing.
    try {
      StandardText().Flush();
    } catch (...) {
    }
    WriteStandardError(failure);
    return ERROR_STATUS;
  }

  try {
    StandardText().Flush();
  } catch (const StreamException& e) {
    WriteStandardError(e.what());
    return ERROR_STATUS;
  } catch (...) {
    WriteStandardError("Error writing to stream");
    return ERROR_STATUS;
  }
  return status;
}
