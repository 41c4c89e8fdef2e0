#pragma once
// The console dialogue over the process's standard text stream (UTF-8 over
// standard input and output, lines ended by CR LF).

#include "console/text_string.h"

class TextStream;

// The standard text stream, made on first use and kept for the whole run.
TextStream& StandardText();

// The text and CR LF, flushed before returning; kept by the thread's line
// sink instead when it has one (console/line_sink.h).
void PrintLine(const String& text);
// The text and CR LF, left in the output buffer: a sheet's many sprite lines
// leave together, on FlushLines, the next PrintLine or AskLine, or once many
// have gathered, instead of one system call each. Kept by the thread's line
// sink instead when it has one.
void PrintLineBuffered(const String& text);
// Writes out what PrintLineBuffered left; before anything goes to standard
// error, so the two streams keep their order.
void FlushLines();
// The prompt without line end, flushed; then the next input line.
String AskLine(const String& prompt);
