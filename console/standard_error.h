#pragma once
// The one way to standard error. Standard output carries only the dialogue;
// every problem goes here, each message in a single write so that lines of
// processes sharing the terminal never interleave.

#include <string_view>

// Every byte of text, retried after interruptions; a failure is ignored, as
// nothing better can be done with it.
void WriteStandardError(std::string_view text);

// "spritestrip: " is not added: the line is written as given, with "\n";
// kept by the thread's line sink instead when it has one.
void ReportLine(std::string_view line);
