#include "core/atlas/json_print.h"

void AtlasJsonArray(const Atlas& atlas, AtlasText& out)
{
  if (atlas.pages.size() > 1)
    return MultiAtlasJson(atlas, out);
  out += "{\n  \"frames\": [";
  for (size_t i = 0; i < atlas.frames.size(); ++i) {
    AtlasJson frame = {{"filename", atlas.frames[i].name}};
    frame.update(FrameJson(atlas.frames[i]));
    out += i ? ",\n    " : "\n    ";
    PrintJson(frame, 2, out);
  }
  out += atlas.frames.empty() ? "]" : "\n  ]";
  PrintAnimations(atlas, out);
  out += ",\n  \"meta\": ";
  PrintJson(MetaJson(atlas), 1, out);
  out += "\n}\n";
}
