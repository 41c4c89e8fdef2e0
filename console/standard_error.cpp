/*
 * Writes straight to the descriptor, without a buffer. ReportLine prefers the thread's sink;
 * without one it erases the progress line first, so the message does not land behind it.
 */
#include "console/standard_error.h"

#include "console/line_sink.h"
#include "console/progress.h"

#include <unistd.h>

#include <cerrno>
#include <string>

void WriteStandardError(std::string_view text)
{
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return;
    // A short write is normal: the loop goes on with the rest.
    done += static_cast<size_t>(put);
  }
}

void ReportLine(std::string_view line)
{
  if (LineSink* sink = ThreadLineSink()) {
    sink->Err(line);
    return;
  }
  EraseProgress();
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text.push_back('\n');
  WriteStandardError(text);
}
