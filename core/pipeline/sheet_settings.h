#pragma once
// What one sheet's run through the pipeline is asked to do, in the core's
// own words: no console, no files, no command line. The tool's options and
// the page's form both fill it in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/atlas/atlas.h"
#include "core/background/background.h"
#include "core/cut/cut.h"
#include "core/frames/frame_plan.h"
#include "core/cut/grid_cut.h"
#include "core/layout/layout.h"
#include "core/frames/turn.h"

struct SheetSettings {
  // How each sheet's background is chosen: asked for, unless given.
  BackgroundChoice background;
  CutOptions cut;
  // Fixed cells instead of groups when cellWidth > 0; found when detect;
  // one cell for each animation frame when frames.
  GridOptions grid;
  // No cut: each input is one frame, its whole image (narrowed to its
  // content with grid.trim, the image's size kept as the source size),
  // named after the input.
  bool whole = false;

  // Background pixels of the results become fully transparent: all of them,
  // or with transparentOutside only those connected to a frame's edge.
  bool transparent = false;
  bool transparentOutside = false;
  // Fully transparent pixels take their nearest visible pixel's colour;
  // then, with premultiply, colours are multiplied by alpha.
  bool bleed = false;
  bool premultiply = false;
  // Sprites of identical pixels stored once, their frames sharing it.
  bool dedupe = false;

  // Frames numbered as they were cut instead of in reading order.
  bool cutOrder = false;
  // How frames are named; none: "{sheet}_{index:04}".
  std::optional<NamePattern> name;
  // Each row of sprites one animation (or each column, or all a sheet's
  // frames), named in order by animationNames (then <sheet>_row<N>,
  // <sheet>_col<N> or the sheet's name), played at fps frames a second; or
  // with FrameGrouping::Names, the frames whose names differ only in a
  // trailing number, across every input. Animations given by hand take
  // the place of all of these.
  bool animations = false;
  FrameGrouping animationGroups = FrameGrouping::Rows;
  std::vector<HandAnimation> handAnimations;
  // The frames of each animation share one source box, so that they play
  // in place (AlignAnimationFrames); false keeps each frame's own box.
  bool alignAnimations = true;
  std::vector<std::string> animationNames;
  int32_t fps = 10;

  // The layout, its page limits, powers of two and extrusion; its gap is pad.
  int32_t pad = 1;
  LayoutOptions layout;
  // With layout.rotate: which way turned sprites are stored, as the atlas
  // formats asked for read them.
  QuarterTurn turn = QuarterTurn::Clockwise;

  // Atlas formats asked for by name (json adds "json-hash").
  std::vector<std::string> formats;
  bool json = false;
  // The texture filter the atlas formats that carry one name.
  TextureFilter filter = TextureFilter::Nearest;
  // Every frame's pivot, written by the atlas formats that carry one.
  std::optional<FramePivot> pivot;

  // Every frame also as an image of its own.
  bool split = false;
  // Also the sheet with every frame's box outlined and numbered, at this
  // scale (0: chosen for the sheet).
  bool preview = false;
  int32_t previewScale = 0;
  // The PNG colour type of results and split files: RGBA always; a palette
  // where at most 256 colours allow it; or a palette always, refusing a
  // sheet with more colours before anything of it is written.
  enum class PngColours { Rgba, Palette, Auto };
  PngColours pngColours = PngColours::Rgba;
};

// The formats settings asks for, in the table's order, each once.
std::vector<const AtlasFormat*> AtlasFormatsOf(const SheetSettings& settings);
