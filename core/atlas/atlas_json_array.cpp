/*
 * Writes the frames as a JSON array in atlas order, each with its name as a filename member;
 * several pages go to MultiAtlasJson instead.
 */
#include "core/atlas/json_print.h"

void AtlasJsonArray(const Atlas& atlas, AtlasText& out)
{
  if (atlas.pages.size() > 1)
    return MultiAtlasJson(atlas, out);
  out += "{\n  \"frames\": [";
  FramePrinter frames(out, {.filename = true});
  for (size_t i = 0; i < atlas.frames.size(); ++i) {
    out += i ? ",\n    " : "\n    ";
    frames.Print(atlas.frames[i], 2);
  }
  out += atlas.frames.empty() ? "]" : "\n  ]";
  PrintAnimations(atlas, out);
  out += ",\n  \"meta\": ";
  PrintJson(MetaJson(atlas), 1, out);
  out += "\n}\n";
}
