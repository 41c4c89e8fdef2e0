/*
 * Derives output file names from sheet and frame names. CheckSplitNames gets its names from
 * SplitFileName, as the writing step does, so what it compares is what will be written.
 */
#include "core/pipeline/sheet_file_names.h"

#include <unordered_map>
#include <unordered_set>

#include "core/pipeline/path_names.h"

std::string PreviewName(const std::string& base)
{
  return base + "_preview.png";
}

std::string SplitFileName(const PlannedFrame& frame)
{
  std::string name = frame.name;
  // Only these two spellings are cut: "a.Png" becomes "a.Png.png".
  if (name.size() >= 4 && (name.compare(name.size() - 4, 4, ".png") == 0 || name.compare(name.size() - 4, 4, ".PNG") == 0))
    name.resize(name.size() - 4);
  // The cast keeps UTF-8 bytes from counting as negative, and so as controls, where char is
  // signed.
  for (char& c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '_';
  // A frame named just ".png" is empty by now and becomes "_.png".
  return (name.empty() || name[0] == '.' ? "_" + name : name) + ".png";
}

void CheckSplitNames(const FramePlan& plan, const std::vector<std::string>& sheetFiles)
{
  const std::unordered_set<std::string> taken(sheetFiles.begin(), sheetFiles.end());
  std::unordered_map<std::string, const PlannedFrame*> byFile;
  byFile.reserve(plan.frames.size());
  for (const PlannedFrame& frame : plan.frames) {
    const std::string file = SplitFileName(frame);
    if (taken.count(file))
      throw SheetRefusal("--split: frame " + Quoted(frame.name) + " would be written as " + Quoted(file) +
                         ", a file the sheet writes itself (see --name)");
    // Different names can meet here: "a/b" and "a_b" both give "a_b.png".
    const auto [at, added] = byFile.emplace(file, &frame);
    if (!added)
      throw SheetRefusal("--split: frames " + Quoted(at->second->name) + " and " + Quoted(frame.name) +
                         " would both be written as " + Quoted(file) + " (see --name)");
  }
}
