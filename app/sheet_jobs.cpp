#include "app/sheet_jobs.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/output_files.h"
#include "console/dialogue.h"
#include "console/line_sink.h"
#include "core/pipeline/path_names.h"
#include "console/standard_error.h"

namespace {

// What one sheet printed, kept until the sheets before it are printed.
class SheetLines final : public LineSink {
public:
  void Out(const String& line) override { _lines.push_back({Kind::Out, line, {}}); }
  void Err(std::string_view line) override { _lines.push_back({Kind::Err, {}, std::string(line)}); }
  // The announcing line, numbered when printed.
  void Image() { _lines.push_back({Kind::Image, {}, {}}); }

  // Prints every line in order; imageNumber counts the images so far.
  void Print(const std::function<String(int32_t)>& imageLine, int32_t& imageNumber) const
  {
    for (const Line& line : _lines)
      switch (line.kind) {
      case Kind::Out: PrintLineBuffered(line.text); break;
      case Kind::Err:
        FlushLines();
        ReportLine(line.bytes);
        break;
      case Kind::Image: PrintLine(imageLine(++imageNumber)); break;
      }
    FlushLines();
  }

private:
  enum class Kind { Out, Err, Image };
  struct Line {
    Kind kind;
    String text;       // Out
    std::string bytes; // Err
  };
  std::vector<Line> _lines;
};

// Whether sheets of these base names may write files of the same name:
// every file of a sheet is named base + "_" + something.
bool NamesMayMeet(const std::string& a, const std::string& b)
{
  const auto startsWith = [](const std::string& text, const std::string& start) {
    return text.size() > start.size() && text.compare(0, start.size(), start) == 0 && text[start.size()] == '_';
  };
  return a == b || startsWith(a, b) || startsWith(b, a);
}

} // namespace

int RunSheetJobs(const std::vector<std::string>& files, int32_t jobs, const SheetWork& process,
                 const AnnounceLine& announceLine)
{
  struct Sheet {
    std::string base;
    SheetLines lines;
    int status = 0;
    std::exception_ptr failure;
    bool done = false;
  };
  const size_t count = files.size();
  std::vector<Sheet> sheets(count);
  for (size_t i = 0; i < count; ++i)
    sheets[i].base = BaseNamePart(files[i]);

  std::mutex guard;
  std::condition_variable changed;
  size_t next = 0;
  bool stop = false;

  const auto work = [&] {
    // Ending signals go to the printing thread, never to one in the middle
    // of making a temporary file.
    const sigset_t ending = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    for (;;) {
      size_t index;
      {
        std::unique_lock lock(guard);
        if (stop || next == count)
          return;
        index = next++;
        changed.wait(lock, [&] {
          for (size_t earlier = 0; earlier < index; ++earlier)
            if (!sheets[earlier].done && NamesMayMeet(sheets[earlier].base, sheets[index].base))
              return false;
          return true;
        });
      }
      Sheet& sheet = sheets[index];
      SetThreadLineSink(&sheet.lines);
      try {
        sheet.status = process(index, [&] { sheet.lines.Image(); });
      } catch (...) {
        sheet.failure = std::current_exception();
      }
      SetThreadLineSink(nullptr);
      {
        const std::lock_guard lock(guard);
        sheet.done = true;
        if (sheet.failure)
          stop = true;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  const size_t threads = std::min<size_t>(static_cast<size_t>(jobs), count);
  workers.reserve(threads);
  for (size_t i = 0; i < threads; ++i) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break; // no memory for another thread's stack: those started share the sheets
    }
  }
  if (workers.empty()) {
    // Not one thread: the sheets run here, one after another, and are
    // printed after.
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    work();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  int status = 0;
  int32_t imageNumber = 0;
  std::exception_ptr failure;
  for (size_t index = 0; index < count && !failure; ++index) {
    Sheet& sheet = sheets[index];
    {
      std::unique_lock lock(guard);
      changed.wait(lock, [&] { return sheet.done; });
    }
    try {
      sheet.lines.Print([&](int32_t number) { return announceLine(index, number); }, imageNumber);
    } catch (...) {
      failure = std::current_exception();
    }
    sheet.lines = SheetLines();
    status = std::max(status, sheet.status);
    if (sheet.failure && !failure)
      failure = sheet.failure;
  }
  if (failure) {
    const std::lock_guard lock(guard);
    stop = true;
  }
  for (std::thread& worker : workers)
    worker.join();
  if (failure)
    std::rethrow_exception(failure);
  return status;
}

