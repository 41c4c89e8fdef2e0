#include "app/atlas.h"

const std::vector<AtlasFormat>& AtlasFormats()
{
  static const std::vector<AtlasFormat> formats = {
      {"json-hash", ".json", "Phaser, PixiJS", AtlasJsonHash},
      {"json-array", "_array.json", "Phaser, PixiJS", AtlasJsonArray},
      {"godot", ".tres", "Godot 4", AtlasGodot},
      {"libgdx", ".atlas", "libGDX", AtlasLibGdx},
      {"starling", ".xml", "Starling, Sparrow", AtlasStarling},
      {"css", ".css", "web browsers", AtlasCss},
  };
  return formats;
}

const AtlasFormat* AtlasFormatNamed(const std::string& name)
{
  for (const AtlasFormat& f : AtlasFormats())
    if (name == f.name)
      return &f;
  return nullptr;
}
