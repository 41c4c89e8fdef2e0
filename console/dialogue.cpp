#include "console/dialogue.h"

#include <cstdint>
#include <memory>

#include "console/line_sink.h"
#include "console/progress.h"
#include "console/standard_io.h"
#include "console/text_stream.h"

namespace {
// Lines PrintLineBuffered has left in the buffer, and how many may gather.
int32_t bufferedLines = 0;
constexpr int32_t MOST_BUFFERED_LINES = 1024;
} // namespace

TTextStream& StandardText()
{
  // Made on first use, never closed; lives until the process ends.
  static TTextStream stream(std::make_shared<TCStandardIO>(0, 1), TTextStream::UTF8);
  return stream;
}

void PrintLine(const String& text)
{
  if (LineSink* sink = ThreadLineSink()) {
    sink->Out(text);
    return;
  }
  EraseProgress();
  TTextStream& out = StandardText();
  out.WriteLine(text);
  bufferedLines = 0;
  out.Flush();
}

void PrintLineBuffered(const String& text)
{
  if (LineSink* sink = ThreadLineSink()) {
    sink->Out(text);
    return;
  }
  StandardText().WriteLine(text);
  if (++bufferedLines >= MOST_BUFFERED_LINES)
    FlushLines();
}

void FlushLines()
{
  if (bufferedLines == 0)
    return;
  bufferedLines = 0;
  EraseProgress();
  StandardText().Flush();
}

String AskLine(const String& prompt)
{
  EraseProgress();
  TTextStream& stream = StandardText();
  stream.WriteString(prompt);
  bufferedLines = 0;
  stream.Flush();
  return stream.ReadLine();
}
