#pragma once
// One sheet from its pixels to its files: the background rule, the cut,
// the frames finished (transparent, bled, premultiplied, duplicates found),
// the frame plan, the layout, and each page composed and handed to a sink
// with its atlases. The tool and the page both run sheets through it.
//
// It is two steps: CutSheet runs the first stages on one input, and
// MakePages lays out and writes the frames of one or more cut inputs as
// one set of pages, so that many files can share one atlas.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/atlas_read/atlas_read.h"
#include "core/pipeline/sheet_settings.h"
#include "core/pipeline/sheet_sink.h"
#include "image/read/animation_frames.h"
#include "image/pixmap.h"

struct SheetInput {
  // The sheet's path as given: its files and frames are named after it.
  std::string path;
  // What frames call the sheet ({sheet} in names); empty: the path's file
  // name without its extension. A file found in a folder is named by its
  // path below that folder.
  std::string name;
  PixmapRef image;
  // How an animation's frames lie side by side in image.
  AnimationFrames frames;
  // The background colour chosen for it.
  uint32_t colour = 0;
  // With an atlas that names the frames: this sheet's page of it, and the
  // atlas's name for the lines that refuse its rectangles.
  const GivenAtlasPage* atlasPage = nullptr;
  std::string atlasName;
};

// Where a sheet's run stands, for the line that says memory ran out there.
enum class SheetStage { Cut, LayOut, Compose, Write };

// One input after the cut: its sprites with their pixels final, and what
// the plan and the pages need to know of the sheet they came from.
struct CutInput {
  std::string path;
  std::string name; // as SheetInput::name, filled in
  int32_t width = 0, height = 0;
  // The colour the pages' gaps take: the sheet's background, transparent
  // with --transparent, premultiplied with --premultiply.
  uint32_t background = 0;
  std::vector<Sprite> sprites;
  bool gridFrames = false; // cut by a grid: the grid gives the rows
  bool atlasFrames = false; // cut by an atlas: numbered as cut
  std::vector<PlannedAnimation> atlasAnimations;
  // The sheet as it was before the cut, for the preview; empty otherwise.
  std::function<PixmapRef()> sheetBeforeCut;
};

// Cuts one input as the settings ask and finishes its sprites' pixels,
// handing the sprite lines and the cut's notes to sink. Raises
// SheetRefusal and std::bad_alloc as RunSheetPipeline does.
CutInput CutSheet(SheetInput input, const SheetSettings& settings, SheetSink& sink, SheetStage& stage);

// How a run's pages and their atlases are named: after the sheet
// ("hero_result", "hero_result_1" ...), or with --atlas after the atlas
// ("NAME", "NAME_1" ...).
struct PagesNamed {
  std::string base;
  bool atlas = false;
};

// Plans, lays out, composes and hands to sink the frames of every input
// (cut in order, at least one sprite in all) as one set of pages. Frames
// are planned per input; with several, their names must differ across
// inputs (SheetRefusal names both). Gives false when the sink could not
// keep one of the files.
bool MakePages(std::vector<CutInput> inputs, const PagesNamed& named, const SheetSettings& settings, SheetSink& sink,
               SheetStage& stage);

// Runs the sheet through every stage into sink. Gives false when the sink
// could not keep one of the files. Raises SheetRefusal for a sheet that
// cannot be processed as asked (before anything is handed to the sink as
// a file, where it can be known then) and std::bad_alloc when memory runs
// out, with stage telling how far it came.
bool RunSheetPipeline(SheetInput input, const SheetSettings& settings, SheetSink& sink, SheetStage& stage);
