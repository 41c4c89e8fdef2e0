/*
 * Holds the table of writers, the lookup by format name, and two helpers around writing: one
 * gathers a writer's chunks into a single string, the other groups frame places by page.
 */
#include "core/atlas/atlas.h"

const std::vector<AtlasFormat>& AtlasFormats()
{
  static const std::vector<AtlasFormat> formats = {
      {"json-hash", ".json", "Phaser, PixiJS", AtlasJsonHash, AtlasFormat::Pages::All},
      {"json-array", "_array.json", "Phaser, PixiJS", AtlasJsonArray, AtlasFormat::Pages::All},
      {"aseprite", "_aseprite.json", "Phaser 3 (load.aseprite)", AtlasAseprite, AtlasFormat::Pages::OnlyOne,
       AtlasFormat::Turn::Clockwise, true},
      {"godot", ".tres", "Godot 4", AtlasGodot, AtlasFormat::Pages::All, AtlasFormat::Turn::No},
      {"libgdx", ".atlas", "libGDX", AtlasLibGdx, AtlasFormat::Pages::All, AtlasFormat::Turn::CounterClockwise},
      {"starling", ".xml", "Starling, Sparrow", AtlasStarling},
      {"css", ".css", "web browsers", AtlasCss, AtlasFormat::Pages::One, AtlasFormat::Turn::No},
  };
  return formats;
}

// The pointer leads into the static table, so it stays valid; an unknown name gives null.
const AtlasFormat* AtlasFormatNamed(const std::string& name)
{
  for (const AtlasFormat& f : AtlasFormats())
    if (name == f.name)
      return &f;
  return nullptr;
}

std::string WholeText(void (*write)(const Atlas&, AtlasText&), const Atlas& atlas)
{
  std::string whole;
  AtlasText text([&whole](std::string_view chunk) { whole.append(chunk); });
  write(atlas, text);
  // Text short of a full chunk is still in the buffer; without this the end would be lost.
  text.Flush();
  return whole;
}

std::vector<std::vector<size_t>> FramesOfEachPage(const Atlas& atlas)
{
  std::vector<std::vector<size_t>> onPage(atlas.pages.size());
  for (size_t i = 0; i < atlas.frames.size(); ++i)
    if (const auto page = static_cast<size_t>(atlas.frames[i].page); page < onPage.size())
      onPage[page].push_back(i);
  return onPage;
}
