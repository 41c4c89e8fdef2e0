#include <cmath>

#include "core/atlas/json_print.h"

void AtlasAseprite(const Atlas& atlas, AtlasText& out)
{
  // Frames are keyed by their number, as Aseprite writes them with the
  // "{frame}" file-name format: Phaser looks each tag's frames up by
  // number.
  const int32_t defaultMs = static_cast<int32_t>(std::lround(1000.0 / atlas.fps));
  out += "{\n  \"frames\": {";
  FramePrinter frames(out, {.sheetRect = false});
  for (size_t i = 0; i < atlas.frames.size(); ++i) {
    const AtlasFrameView f = atlas.frames[i];
    out += i ? ",\n    \"" : "\n    \"";
    out += std::to_string(i) + "\": ";
    frames.Print(f, 2, f.durationMs > 0 ? f.durationMs : defaultMs);
  }
  out += atlas.frames.empty() ? "},\n  \"meta\": " : "\n  },\n  \"meta\": ";

  // An animation's frames follow one another in reading order: the tag
  // names its first and last.
  AtlasJson tags = AtlasJson::array();
  for (const AtlasAnimation& animation : atlas.animations)
    tags.push_back({{"name", animation.name},
                    {"from", animation.frames.front()},
                    {"to", animation.frames.back()},
                    {"direction", std::string(PlayDirectionName(animation.direction))}});
  AtlasJson meta = MetaJson(atlas);
  meta.erase("sheet");
  meta.erase("sheetSize");
  meta["frameTags"] = std::move(tags);
  meta["layers"] = AtlasJson::array();
  meta["slices"] = AtlasJson::array();
  PrintJson(meta, 1, out);
  out += "\n}\n";
}
