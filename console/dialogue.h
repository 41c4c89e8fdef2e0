#pragma once
// The console dialogue over the process's standard text stream (UTF-8 over
// standard input and output, lines ended by CR LF).

#include "console/text_string.h"

class TTextStream;

// The standard text stream, made on first use and kept for the whole run.
TTextStream& StandardText();

// The text and CR LF, flushed before returning; kept by the thread's line
// sink instead when it has one (console/line_sink.h).
void PrintLine(const String& text);
// The prompt without line end, flushed; then the next input line.
String AskLine(const String& prompt);
