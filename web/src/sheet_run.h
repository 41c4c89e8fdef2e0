#pragma once
// One sheet through the pipeline, in memory: the page's side of a run. The
// result pages and the atlas files are kept, each under the name the tool
// gives its file; nothing is printed or written.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/atlas/atlas.h"
#include "core/pipeline/sheet_pipeline.h"
#include "image/pixmap.h"

struct SheetRun {
  uint32_t background = 0;
  // The notes the tool prints about the grid found, and about cells
  // dropped for reaching past the sheet's edge.
  std::string gridLine;
  std::string droppedLine;
  // Every frame and animation over every page, in frame-number order.
  Atlas atlas;
  // The result pages, the other images (frames on their own with split,
  // the preview) and the atlas files, each in the order the tool writes
  // them.
  std::vector<std::pair<std::string, PixmapRef>> images;
  std::vector<std::pair<std::string, PixmapRef>> extras;
  std::vector<std::pair<std::string, std::string>> files;
};

// Runs the pipeline on image, the sheet named fileName (which the atlases
// name), with its background found by settings.background's rule (which
// may not be Ask). progress gets (rows done, rows) as the cut goes down the sheet.
// Raises SheetRefusal for a sheet the tool refuses (its message is the
// tool's) and std::bad_alloc, with stage telling how far it came.
SheetRun RunSheet(const std::string& fileName, PixmapRef image, const SheetSettings& settings,
                  const std::function<void(int64_t, int64_t)>& progress, SheetStage& stage);
