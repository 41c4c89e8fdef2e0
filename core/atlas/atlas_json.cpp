#include "core/atlas/json_print.h"

void AtlasJsonHash(const Atlas& atlas, AtlasText& out)
{
  if (atlas.pages.size() > 1)
    return MultiAtlasJson(atlas, out);
  // The frames are printed one by one: an ordered object looks its keys up
  // one after another, which thousands of frames would make slow.
  out += "{\n  \"frames\": {";
  FramePrinter frames(out, {});
  for (size_t i = 0; i < atlas.frames.size(); ++i) {
    const AtlasFrameView frame = atlas.frames[i];
    out += i ? ",\n    " : "\n    ";
    PrintJsonString(frame.name, out);
    out += ": ";
    frames.Print(frame, 2);
  }
  out += atlas.frames.empty() ? "}" : "\n  }";
  PrintAnimations(atlas, out);
  out += ",\n  \"meta\": ";
  PrintJson(MetaJson(atlas), 1, out);
  out += "\n}\n";
}
