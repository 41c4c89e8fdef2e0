#pragma once
// Where this thread's dialogue and error lines go instead of the standard
// streams: when sheets are processed side by side, each keeps its lines
// until the sheets before it have printed theirs.

#include <string_view>

#include "console/text_string.h"

class LineSink {
public:
  virtual ~LineSink() = default;
  // A line PrintLine would have written to standard output.
  virtual void Out(const String& line) = 0;
  // A line ReportLine would have written to standard error, without "\n".
  virtual void Err(std::string_view line) = 0;
};

// The calling thread's sink, or nullptr (the default): lines go out at once.
void SetThreadLineSink(LineSink* sink);
LineSink* ThreadLineSink();
