#include "core/atlas/json_print.h"

namespace {

AtlasJson Rect(const PixelRect& r)
{
  return {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
}

AtlasJson Size(int32_t w, int32_t h)
{
  return {{"w", w}, {"h", h}};
}

bool IsFlat(const AtlasJson& value)
{
  for (const auto& item : value)
    if (item.is_structured())
      return false;
  return true;
}

} // namespace

AtlasJson FrameJson(const AtlasFrame& f)
{
  // Sprites are cut to their box, so each fills its own source rectangle;
  // a grid frame trimmed to its content has its cell as the source.
  const bool trimmed = f.cell.w > 0;
  // A rotated frame is stored turned a quarter clockwise; "frame" gives the
  // sprite's own width and height, so it covers h x w pixels of the image.
  const int32_t w = f.rotated ? f.frame.h : f.frame.w, h = f.rotated ? f.frame.w : f.frame.h;
  const PixelRect source = trimmed ? f.cell : PixelRect{f.sheet.x, f.sheet.y, w, h};
  AtlasJson frame = {{"frame", Rect({f.frame.x, f.frame.y, w, h})},
                     {"rotated", f.rotated},
                     {"trimmed", trimmed},
                     {"spriteSourceSize", Rect({f.sheet.x - source.x, f.sheet.y - source.y, w, h})},
                     {"sourceSize", Size(source.w, source.h)},
                     {"sheetRect", Rect(f.sheet)}};
  if (f.pivot)
    frame["pivot"] = {{"x", f.pivot->x}, {"y", f.pivot->y}};
  return frame;
}

AtlasJson MetaJson(const Atlas& atlas)
{
  AtlasJson meta = {{"app", "spritestrip"},
                    {"version", SPRITESTRIP_VERSION},
                    {"image", atlas.pages.at(0).image},
                    {"format", "RGBA8888"},
                    {"size", Size(atlas.pages.at(0).width, atlas.pages.at(0).height)},
                    {"scale", "1"},
                    {"sheet", atlas.sheet},
                    {"sheetSize", Size(atlas.sheetWidth, atlas.sheetHeight)}};
  if (atlas.premultiplied)
    meta["premultipliedAlpha"] = true;
  return meta;
}

std::string JsonScalar(const AtlasJson& value)
{
  return value.dump(-1, ' ', false, AtlasJson::error_handler_t::replace);
}

void PrintJson(const AtlasJson& value, int depth, AtlasText& out)
{
  if (!value.is_structured() || value.empty()) {
    out += value.is_object() ? "{}" : JsonScalar(value);
    return;
  }
  const bool object = value.is_object();
  // Arrays of scalars stay on one line too.
  const bool flat = IsFlat(value);
  const std::string indent(static_cast<size_t>(depth + 1) * 2, ' ');
  out += object ? "{" : "[";
  out += flat ? "" : "\n";
  bool first = true;
  for (const auto& [key, item] : value.items()) {
    if (!first)
      out += flat ? ", " : ",\n";
    first = false;
    if (!flat)
      out += indent;
    if (object)
      out += JsonScalar(key) + ": ";
    PrintJson(item, depth + 1, out);
  }
  if (!flat)
    out += "\n" + std::string(static_cast<size_t>(depth) * 2, ' ');
  out += object ? "}" : "]";
}

void PrintAnimations(const Atlas& atlas, AtlasText& out)
{
  if (atlas.animations.empty())
    return;
  // Printed one by one, as the frames are: no lookups by key.
  out += ",\n  \"animations\": {";
  for (size_t a = 0; a < atlas.animations.size(); ++a) {
    const AtlasAnimation& animation = atlas.animations[a];
    AtlasJson names = AtlasJson::array();
    for (size_t place : animation.frames)
      names.push_back(atlas.frames[place].name);
    out += (a ? ",\n    " : "\n    ") + JsonScalar(animation.name) + ": ";
    PrintJson(names, 2, out);
  }
  out += "\n  }";
}

void MultiAtlasJson(const Atlas& atlas, AtlasText& out)
{
  out += "{\n  \"textures\": [";
  const std::vector<std::vector<size_t>> onPage = FramesOfEachPage(atlas);
  for (size_t page = 0; page < atlas.pages.size(); ++page) {
    const AtlasPage& p = atlas.pages[page];
    AtlasJson texture = {{"image", p.image}, {"format", "RGBA8888"}, {"size", Size(p.width, p.height)},
                         {"scale", 1}, {"frames", AtlasJson::array()}};
    AtlasJson& frames = texture["frames"];
    for (size_t place : onPage[page]) {
      AtlasJson frame = {{"filename", atlas.frames[place].name}};
      frame.update(FrameJson(atlas.frames[place]));
      frames.push_back(std::move(frame));
    }
    out += page ? ",\n    " : "\n    ";
    PrintJson(texture, 2, out);
  }
  out += "\n  ]";
  PrintAnimations(atlas, out);
  out += ",\n  \"meta\": ";
  AtlasJson meta = MetaJson(atlas);
  for (const char* key : {"image", "format", "size", "scale"})
    meta.erase(key);
  PrintJson(meta, 1, out);
  out += "\n}\n";
}
