#pragma once
// The process frame: the argument list, the change into the program's
// directory, and how the process ends.

#include <functional>
#include <string>
#include <vector>

#include "console/text_string.h"

// The program directory: the path of the running program file cut before
// its last "/" (kept after a ":" so a drive root stays a root); empty when
// the path has no "/" past its first character.
std::string ProgramDirectoryOf(const std::string& programFile);

// Element 0 the program name, then the arguments, byte for byte.
std::vector<std::string> MakeArgumentList(int argc, char** argv);

// Runs body inside the frame: unless enterProgramDirectory is false, the
// working directory becomes the program's directory (silently kept when
// that fails); SIGPIPE is ignored so a closed
// pipe is a write error. Returns body's status, flushing standard output.
// An exception that leaves body writes its text to standard error, no line
// end, and gives status 255.
int RunProcess(const std::function<int()>& body, bool enterProgramDirectory = true);
