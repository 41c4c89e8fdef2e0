/*
 * Keeps the one table that ties each atlas format's name to its file ending and writer, and finds
 * entries in it by exact, case-sensitive name.
 */
#include "app/atlas.h"

const std::vector<AtlasFormat>& AtlasFormats()
{
  static const std::vector<AtlasFormat> formats = {
      {"json-hash", ".json", "Phaser, PixiJS", AtlasJsonHash, AtlasFormat::Pages::All},
      {"json-array", "_array.json", "Phaser, PixiJS", AtlasJsonArray, AtlasFormat::Pages::All},
      {"aseprite", "_aseprite.json", "Phaser 3 (load.aseprite)", AtlasAseprite, AtlasFormat::Pages::OnlyOne},
      {"godot", ".tres", "Godot 4", AtlasGodot, AtlasFormat::Pages::All},
      {"libgdx", ".atlas", "libGDX", AtlasLibGdx, AtlasFormat::Pages::All},
      {"starling", ".xml", "Starling, Sparrow", AtlasStarling},
      {"css", ".css", "web browsers", AtlasCss},
  };
  return formats;
}

const AtlasFormat* AtlasFormatNamed(const std::string& name)
{
  // The table is static, so the pointer returned stays valid after the call; an unknown name gives
  // null.
  for (const AtlasFormat& f : AtlasFormats())
    if (name == f.name)
      return &f;
  return nullptr;
}
