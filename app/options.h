#pragma once
// Command-line options. Options and files may come in any order, as GNU
// tools take them; "--" ends the options. Without options the tool holds
// its dialogue exactly as always.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/pipeline/sheet_settings.h"
#include "image/write/png_writer.h"

// The tool's options: what each sheet's run is asked to do (SheetSettings),
// and what only the command line has: where files go, how PNGs are
// compressed, what the console shows and how many sheets run at once.
struct Options : SheetSettings {
  // Results go here, and relative inputs are taken from the current
  // directory; without it both refer to the program's directory.
  std::optional<std::string> outDir;
  // How results are compressed, and on how many threads.
  PngWriteSettings png;
  // The rectangles an atlas file names instead of groups (--from-atlas);
  // grid.trim narrows them too.
  std::optional<std::string> fromAtlas;
  // One atlas of every input's frames, its files named after this
  // (--atlas), instead of a result per sheet; folders name every image
  // below them.
  std::optional<std::string> atlas;
  // The game engine the files are for (--for): its format, and what it
  // needs where no option says otherwise.
  std::optional<std::string> engine;
  // Progress on standard error: shown when it is a terminal, unless forced
  // or silenced.
  enum class Progress { WhenTerminal, Always, Never };
  Progress progress = Progress::WhenTerminal;
  // Of an animated GIF or WebP, the first frame alone instead of every
  // frame laid left to right.
  bool firstFrame = false;
  // Silences progress and the lines about readable files that are not images.
  bool quiet = false;
  // Sheets processed at once (1 to 64); more than one needs --background.
  int32_t jobs = 1;
  // Arguments that came right after an option whose value can only follow
  // "=", and look like its value ("--alpha-background 8"): each with that
  // option, for the line that says such a file does not exist.
  std::map<std::string, std::string> valueLikeFiles;
};

struct CommandLine {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  Options options;
  std::vector<std::string> files; // byte for byte, in order
  std::string error;              // for UsageError: what is wrong
};

// args[0] is the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text --help prints.
std::string UsageText();
std::string VersionText();
