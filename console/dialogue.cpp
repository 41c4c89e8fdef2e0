#include "console/dialogue.h"

#include <memory>

#include "console/line_sink.h"
#include "console/progress.h"
#include "console/standard_io.h"
#include "console/text_stream.h"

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
  out.Flush();
}

String AskLine(const String& prompt)
{
  EraseProgress();
  TTextStream& stream = StandardText();
  stream.WriteString(prompt);
  stream.Flush();
  return stream.ReadLine();
}
