#include "console/dialogue.h"

#include <cstdint>
#include <memory>

#include "console/line_sink.h"
#include "console/progress.h"
#include "console/standard_io.h"
#include "console/text_stream.h"

TextStream& StandardText()
{
  // Made on first use, never closed; lives until the process ends.
  static TextStream stream(std::make_shared<CStandardIO>(0, 1), TextStream::UTF8_JOINED);
  return stream;
}

namespace {

// Lines PrintLineBuffered has left in the buffer, and how many may gather.
// Only a thread without a line sink writes to standard output.
int32_t bufferedLines = 0;
constexpr int32_t MOST_BUFFERED_LINES = 1024;

void FlushOutput()
{
  bufferedLines = 0;
  EraseProgress();
  StandardText().Flush();
}

} // namespace

void PrintLine(const String& text)
{
  if (LineSink* sink = ThreadLineSink()) {
    sink->Out(text);
    return;
  }
  StandardText().WriteLine(text);
  FlushOutput();
}

void PrintLineBuffered(const String& text)
{
  if (LineSink* sink = ThreadLineSink()) {
    sink->Out(text);
    return;
  }
  StandardText().WriteLine(text);
  if (++bufferedLines >= MOST_BUFFERED_LINES)
    FlushOutput();
}

void FlushLines()
{
  // A thread with a sink has nothing here: its lines wait in the sink.
  if (!ThreadLineSink() && bufferedLines > 0)
    FlushOutput();
}

String AskLine(const String& prompt)
{
  TextStream& stream = StandardText();
  stream.WriteString(prompt);
  FlushOutput();
  return stream.ReadLine();
}
