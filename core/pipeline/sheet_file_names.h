#pragma once
// The names of the files one sheet makes beside its pages ("NAME_result",
// "NAME_result_1", ... with PageName): its preview and a file for every
// frame with --split.

#include <string>
#include <vector>

#include "core/frames/frame_plan.h"

// "NAME_preview.png": the preview's file name for the sheet NAME.
std::string PreviewName(const std::string& base);

// A frame's file of its own: its name made safe to be one file in the
// output directory (no directories, not hidden, without the ".png" a name
// from an atlas often has already), with ".png". Numbered names pass
// unchanged.
std::string SplitFileName(const PlannedFrame& frame);

// Refuses (SheetRefusal) a plan whose frames would be written under one
// file name, or under the name of another file of the sheet (sheetFiles:
// its pages, atlases and preview), before anything of it is written.
void CheckSplitNames(const FramePlan& plan, const std::vector<std::string>& sheetFiles);
