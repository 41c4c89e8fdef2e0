#pragma once
// Command-line options. They are recognised only as arguments that start
// with "--" and come before the files; "--" ends them. Without options the
// tool holds its dialogue exactly as always.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/sheet_cutter.h"
#include "console/text_string.h"

struct Options {
  // Answers the colour question for every image: no prompt, no input read.
  std::optional<uint32_t> background;
  // The background is each sheet's top-left pixel, alpha included.
  bool autoBackground = false;
  // Results go here, and relative inputs are taken from the current
  // directory; without it both refer to the program's directory.
  std::optional<std::string> outDir;
  bool json = false;
  bool split = false;
  bool transparent = false;
  int32_t pad = 1;
  CutOptions cut;
};

struct CommandLine {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  Options options;
  size_t firstFile = 1; // index of the first file argument
  std::string error;    // for UsageError: what is wrong
};

CommandLine ParseCommandLine(const std::vector<String>& args);

// The text --help prints.
std::string UsageText();
std::string VersionText();
