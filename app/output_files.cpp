#include "app/output_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/pipeline/path_names.h"
#include "console/standard_error.h"
#include "image/file_stream.h"

namespace {

// The temporary files being written, one slot for each thread writing
// one, for the signal handler: fixed buffers and lock-free atomics, as
// nothing else may be touched there. A slot's path is set while its flag is
// clear.
constexpr int TEMPORARY_SLOTS = 128;
char g_temporaryPath[TEMPORARY_SLOTS][PATH_MAX + 1];
std::atomic<int> g_temporaryLive[TEMPORARY_SLOTS];
std::atomic<bool> g_slotTaken[TEMPORARY_SLOTS];

// The handler runs on one thread while others go on writing: a thread that
// made a temporary file just after the handler looked would leave it
// behind. So a thread gives a temporary file a name, or takes it away by
// renaming, only inside a naming window, and only while the process is not
// ending; the handler marks the process as ending, waits for the windows
// open to close (each is a system call long, and never open on the thread
// running the handler, which holds the signals back inside one), and then
// removes what is left.
std::atomic<bool> g_ending{false};
std::atomic<int> g_namingWindows{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler may touch only lock-free atomics");

// Every signal whose default action ends the process, but those that
// report a fault of the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT, SIGTRAP, SIGSYS), whose core dump should show the fault as it
// was. SIGPIPE and SIGXFSZ are ignored while the tool runs (console/
// process.h), so that writes fail instead, and stay so.
constexpr int ENDING_SIGNALS[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGXCPU, SIGXFSZ, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGPIPE, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
                                  SIGSTKFLT,
#endif
};

// Calls use(signal) for every signal that ends the process: the list above
// and the real-time signals.
template <typename Use>
void ForEachEndingSignal(Use&& use)
{
  for (int signal : ENDING_SIGNALS)
    use(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    use(signal);
}

// Removes the temporary file, then lets the signal end the process as it
// would have: the default action, raised again once the handler returns.
extern "C" void RemoveTemporaryAndDie(int signal)
{
  g_ending.store(true);
  while (g_namingWindows.load() > 0) {
  }
  for (int slot = 0; slot < TEMPORARY_SLOTS; ++slot)
    if (g_temporaryLive[slot].load())
      unlink(g_temporaryPath[slot]);
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

} // namespace

sigset_t EndingSignals()
{
  sigset_t set;
  sigemptyset(&set);
  ForEachEndingSignal([&](int signal) { sigaddset(&set, signal); });
  return set;
}

namespace {

void InstallSignalHandlers()
{
  static std::atomic<bool> installed = false;
  if (installed.exchange(true))
    return;
  ForEachEndingSignal([](int signal) {
    struct sigaction old{};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
      return; // started under nohup or the like: stays ignored
    struct sigaction action{};
    action.sa_handler = RemoveTemporaryAndDie;
    sigfillset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  });
}

// Holds the ending signals back while the handler's record changes.
class SignalsHeld {
public:
  SignalsHeld()
  {
    const sigset_t set = EndingSignals();
    sigprocmask(SIG_BLOCK, &set, &_old);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &_old, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
  sigset_t _old;
};

// While it lives, this thread may name or rename a temporary file, if
// Open(): see g_namingWindows. Only ever made with the signals held.
class NamingWindow {
public:
  NamingWindow() { g_namingWindows.fetch_add(1); }
  ~NamingWindow() { g_namingWindows.fetch_sub(1); }
  NamingWindow(const NamingWindow&) = delete;
  NamingWindow& operator=(const NamingWindow&) = delete;

  // False once the process is ending: then nothing may be named.
  bool Open() const { return !g_ending.load(); }
};

// A new temporary file ".ssXXXXXX" beside its target, short enough for any
// name the target may have; removed unless it has been renamed into place.
class TemporaryFile {
public:
  explicit TemporaryFile(const std::string& target)
  {
    const auto slash = target.rfind('/');
    const std::string path = (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + ".ssXXXXXX";
    if (path.size() > PATH_MAX) {
      errno = ENAMETOOLONG;
      return;
    }
    for (int slot = 0; slot < TEMPORARY_SLOTS && _slot < 0; ++slot)
      if (!g_slotTaken[slot].exchange(true, std::memory_order_acquire))
        _slot = slot;
    if (_slot < 0) {
      errno = EAGAIN;
      return;
    }
    SignalsHeld held;
    const NamingWindow window;
    if (!window.Open()) {
      errno = EINTR;
      return;
    }
    char* buffer = g_temporaryPath[_slot];
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    _fd = mkostemp(buffer, O_CLOEXEC);
    if (_fd >= 0)
      g_temporaryLive[_slot].store(1);
  }
  ~TemporaryFile()
  {
    if (_slot < 0)
      return;
    const int saved = errno;
    if (_fd >= 0) {
      close(_fd);
      SignalsHeld held;
      if (g_temporaryLive[_slot].load())
        unlink(g_temporaryPath[_slot]);
      g_temporaryLive[_slot].store(0);
    }
    g_slotTaken[_slot].store(false, std::memory_order_release);
    errno = saved;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // The descriptor; -1 (errno set) when the file could not be made.
  int fd() const { return _fd; }
  // Renames the file to target; false (errno set) when that fails.
  bool RenameTo(const std::string& target)
  {
    SignalsHeld held;
    const NamingWindow window;
    if (!window.Open()) {
      errno = EINTR;
      return false;
    }
    if (std::rename(g_temporaryPath[_slot], target.c_str()) != 0)
      return false;
    g_temporaryLive[_slot].store(0);
    return true;
  }

private:
  int _slot = -1;
  int _fd = -1;
};

std::string NormalAbsolute(const std::string& path)
{
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

} // namespace

OutputFiles::OutputFiles(std::string prefix) : _prefix(std::move(prefix))
{
  const mode_t mask = umask(0);
  umask(mask);
  _newMode = 0666 & ~mask;
  InstallSignalHandlers();
}

void OutputFiles::ProtectInputs(const std::vector<std::string>& paths)
{
  const std::lock_guard lock(_guard);
  for (const std::string& path : paths) {
    const std::string words = Quoted(path) + ", named on the command line";
    struct stat status;
    if (stat(path.c_str(), &status) == 0)
      _byInode.emplace(std::make_pair(status.st_dev, status.st_ino), words);
    else
      _byPath.emplace(NormalAbsolute(path), words);
  }
}

std::string OutputFiles::Conflict(const std::string& path) const
{
  const std::lock_guard lock(_guard);
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    const auto found = _byInode.find({status.st_dev, status.st_ino});
    return found == _byInode.end() ? std::string() : found->second;
  }
  const auto found = _byPath.find(NormalAbsolute(path));
  return found == _byPath.end() ? std::string() : found->second;
}

std::string OutputFiles::WriteFileAtomically(const std::string& target, const std::function<bool(IoStream&)>& write,
                                             const std::string& sheet)
{
  TemporaryFile temporary(target);
  if (temporary.fd() < 0)
    return std::strerror(errno);
  // A replaced file keeps its permissions; a new one gets the usual ones.
  struct stat old;
  const mode_t mode = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 07777 : _newMode;
  if (fchmod(temporary.fd(), mode) != 0)
    return std::strerror(errno);
  const int fd = dup(temporary.fd());
  std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!file) {
    const int saved = errno;
    if (fd >= 0)
      close(fd);
    return std::strerror(saved);
  }
  auto stream = CStream::CreateWithCStream(file, CStream::MODE_WRITE);
  try {
    if (!write(*stream))
      return "the encoder failed";
    stream->Close();
  } catch (const StreamWriteException&) {
    if (stream->LastError() == 0)
      throw; // not this file's bytes that were refused
    return std::strerror(stream->LastError());
  }
  struct stat written;
  if (fstat(temporary.fd(), &written) != 0)
    return std::strerror(errno);
  if (!temporary.RenameTo(target))
    return std::strerror(errno);
  const std::lock_guard lock(_guard);
  _byInode[{written.st_dev, written.st_ino}] =
      Quoted(target) + ", written earlier in this run" + (sheet.empty() ? "" : " for " + Quoted(sheet));
  return {};
}

std::string OutputFiles::WriteQuietly(const std::string& name, const std::function<bool(IoStream&)>& write,
                                      const std::string& sheet, bool& written)
{
  written = false;
  const std::string target = _prefix + name;
  const std::string conflict = Conflict(target);
  if (!conflict.empty()) {
    // Two sheets meeting on one name: the line says which one lost.
    ReportLine((sheet.empty() ? "" : Quoted(sheet) + ": ") + "cannot write " + Quoted(target) +
               ": it would replace " + conflict);
    return {};
  }
  const std::string problem = WriteFileAtomically(target, write, sheet);
  written = problem.empty();
  return problem;
}

bool OutputFiles::Write(const std::string& name, const std::function<bool(IoStream&)>& write,
                        const std::string& sheet)
{
  bool written = false;
  const std::string problem = WriteQuietly(name, write, sheet, written);
  if (!problem.empty())
    ReportLine("cannot write " + Quoted(_prefix + name) + ": " + problem);
  return written;
}

bool SheetFiles::Write(const std::string& name, const std::function<bool(IoStream&)>& write, bool extra)
{
  if (!_failure.empty()) {
    ++_unwritten;
    return false;
  }
  bool written = false;
  const std::string problem = _files.WriteQuietly(name, write, _sheet, written);
  if (!problem.empty()) {
    _failedName = name;
    _failure = problem;
  }
  if (!written)
    return false;
  (extra ? _extras : _results).push_back(name);
  return true;
}

void SheetFiles::ReportFailure() const
{
  if (_failure.empty())
    return;
  std::string line = "cannot write " + Quoted(_files.Prefix() + _failedName) + ": " + _failure;
  if (_unwritten > 0)
    line += ", nor " + std::to_string(_unwritten) + " more " + (_unwritten == 1 ? "file" : "files") + " of " +
            Quoted(_sheet);
  ReportLine(line);
}

std::vector<std::string> SheetFiles::Written() const
{
  std::vector<std::string> names = _results;
  names.insert(names.end(), _extras.begin(), _extras.end());
  return names;
}
