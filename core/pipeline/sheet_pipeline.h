#pragma once
// One sheet from its pixels to its files: the background rule, the cut,
// the frames finished (transparent, bled, premultiplied, duplicates found),
// the frame plan, the layout, and each page composed and handed to a sink
// with its atlases. The tool and the page both run sheets through it.

#include <cstdint>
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

// Runs the sheet through every stage into sink. Gives false when the sink
// could not keep one of the files. Raises SheetRefusal for a sheet that
// cannot be processed as asked (before anything is handed to the sink as
// a file, where it can be known then) and std::bad_alloc when memory runs
// out, with stage telling how far it came.
bool RunSheetPipeline(SheetInput input, const SheetSettings& settings, SheetSink& sink, SheetStage& stage);
