#pragma once
// Command-line options. Options and files may come in any order, as GNU
// tools take them; "--" ends the options. Without options the tool holds
// its dialogue exactly as always.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/atlas.h"
#include "app/background.h"
#include "app/cut.h"
#include "image/png_writer.h"
#include "app/layout.h"
#include "app/grid_cut.h"
#include "app/frame_plan.h"
#include "app/turn.h"

struct Options {
  // How each sheet's background is chosen: asked for, unless given.
  BackgroundChoice background;
  // Results go here, and relative inputs are taken from the current
  // directory; without it both refer to the program's directory.
  std::optional<std::string> outDir;
  bool json = false;
  bool split = false;
  // Background pixels of the results become fully transparent: all of them,
  // or with transparentOutside only those connected to a frame's edge.
  bool transparent = false;
  bool transparentOutside = false;
  int32_t pad = 1;
  CutOptions cut;
  // How results are compressed, and on how many threads.
  PngWriteSettings png;
  // The layout, its page limits, powers of two and extrusion; its gap is pad.
  LayoutOptions layout;
  // With layout.rotate: which way turned sprites are stored, as the atlas
  // formats asked for read them.
  QuarterTurn turn = QuarterTurn::Clockwise;
  // Atlas formats asked for by name (--json adds "json-hash").
  std::vector<std::string> formats;
  // The texture filter the atlas formats that carry one name.
  TextureFilter filter = TextureFilter::Nearest;
  // Sprites of identical pixels stored once, their frames sharing it.
  bool dedupe = false;
  // Fully transparent pixels take their nearest visible pixel's colour;
  // then, with premultiply, colours are multiplied by alpha.
  bool bleed = false;
  bool premultiply = false;
  // Every frame's pivot, written by the atlas formats that carry one.
  std::optional<FramePivot> pivot;
  // The PNG colour type of results and split files: RGBA always; a palette
  // where at most 256 colours allow it (png.palette); or a palette always,
  // refusing a sheet with more colours.
  enum class PngColours { Rgba, Palette, Auto };
  PngColours pngColours = PngColours::Rgba;
  // Also write NAME_preview.png, at this scale (0: chosen for the sheet).
  bool preview = false;
  int32_t previewScale = 0;
  // Fixed cells instead of groups when cellWidth > 0.
  GridOptions grid;
  // The rectangles an atlas file names instead of groups (--from-atlas);
  // grid.trim narrows them too.
  std::optional<std::string> fromAtlas;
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
  // Frames numbered as they were cut instead of in reading order.
  bool cutOrder = false;
  // How frames are named; none: "{sheet}_{index:04}".
  std::optional<NamePattern> name;
  // Each row of sprites one animation, named in order by animationNames
  // (then <sheet>_row<N>), played at fps frames a second.
  bool animations = false;
  std::vector<std::string> animationNames;
  int32_t fps = 10;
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
