#pragma once
// One sheet through the command line's stages, in memory: background, cut
// (groups, exact, merged, grid or found grid), frame plan, layout, each
// page composed, and the atlas files of the formats asked for, named as the
// tool names its files. Nothing is printed or written.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/atlas.h"
#include "app/cut.h"
#include "app/grid_cut.h"
#include "app/layout.h"
#include "image/pixmap.h"

// What the page's form sets, each as the option of the same name does.
struct PageSettings {
  std::string background = "auto"; // as --background takes it
  CutOptions cut;                   // --exact, --merge
  GridOptions grid;                 // --grid, --grid-count, --grid-offset, --grid-gap, --trim, --keep-empty
  LayoutOptions layout;             // --layout, --extrude; its gap is pad
  int32_t pad = 1;
  bool animations = false;
  std::vector<std::string> animationNames;
  int32_t fps = 10;
  std::vector<std::string> formats; // --format names
};

struct SheetRun {
  uint32_t background = 0;
  // With a grid to find: the line the tool prints about it.
  std::string gridLine;
  // Cells dropped for reaching past the sheet's edge.
  int64_t dropped = 0;
  // Every frame and animation over every page, in frame-number order.
  Atlas atlas;
  // The result pages and the atlas files, each with the name the tool
  // gives the file, in the order it writes them.
  std::vector<std::pair<std::string, PixmapRef>> images;
  std::vector<std::pair<std::string, std::string>> files;
};

// Where a run stands, for the line that says memory ran out there.
enum class RunStage { Cut, LayOut, Compose };

// Runs the stages on image, the sheet named fileName (which the atlases
// name). progress gets (rows done, rows) as the cut goes down the sheet.
// Raises SheetRefusal for a sheet the tool refuses (its message is the
// tool's) and std::bad_alloc, with stage telling how far it came.
SheetRun RunSheet(const std::string& fileName, PixmapRef image, const PageSettings& settings,
                  const std::function<void(int64_t, int64_t)>& progress, RunStage& stage);
