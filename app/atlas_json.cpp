#include <nlohmann/json.hpp>

#include "app/atlas.h"

namespace {

using Json = nlohmann::ordered_json;

Json Rect(const PixelRect& r)
{
  return {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
}

Json Size(int32_t w, int32_t h)
{
  return {{"w", w}, {"h", h}};
}

std::string Scalar(const Json& value)
{
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool IsFlat(const Json& value)
{
  for (const auto& item : value)
    if (item.is_structured())
      return false;
  return true;
}

// Two spaces per level, as people read atlas files, but an object of
// scalars ({"x": 0, "y": 0, ...}) on one line.
void Print(const Json& value, int depth, std::string& out)
{
  if (!value.is_object() || value.empty()) {
    out += value.is_object() ? "{}" : Scalar(value);
    return;
  }
  const bool flat = IsFlat(value);
  const std::string indent(static_cast<size_t>(depth + 1) * 2, ' ');
  out += flat ? "{" : "{\n";
  bool first = true;
  for (const auto& [key, item] : value.items()) {
    if (!first)
      out += flat ? ", " : ",\n";
    first = false;
    if (!flat)
      out += indent;
    out += Scalar(key) + ": ";
    Print(item, depth + 1, out);
  }
  if (!flat)
    out += "\n" + std::string(static_cast<size_t>(depth) * 2, ' ');
  out += "}";
}

} // namespace

std::string AtlasJsonHash(const Atlas& atlas)
{
  // The frames are printed one by one: an ordered object looks its keys up
  // one after another, which thousands of frames would make slow.
  std::string out = "{\n  \"frames\": {";
  for (size_t i = 0; i < atlas.frames.size(); ++i) {
    const AtlasFrame& f = atlas.frames[i];
    // Sprites are cut to their box, so each fills its own source rectangle;
    // a trimmed grid frame's source is its cell.
    const bool trimmed = f.cell.w > 0;
    const PixelRect source = trimmed ? f.cell : PixelRect{f.sheet.x, f.sheet.y, f.frame.w, f.frame.h};
    const Json frame = {{"frame", Rect(f.frame)},
                        {"rotated", false},
                        {"trimmed", trimmed},
                        {"spriteSourceSize", Rect({f.sheet.x - source.x, f.sheet.y - source.y, f.frame.w, f.frame.h})},
                        {"sourceSize", Size(source.w, source.h)},
                        {"sheetRect", Rect(f.sheet)}};
    out += i ? ",\n    " : "\n    ";
    out += Scalar(f.name) + ": ";
    Print(frame, 2, out);
  }
  out += atlas.frames.empty() ? "},\n  \"meta\": " : "\n  },\n  \"meta\": ";
  const Json meta = {{"app", "spritestrip"},
                     {"version", SPRITESTRIP_VERSION},
                     {"image", atlas.image},
                     {"format", "RGBA8888"},
                     {"size", Size(atlas.width, atlas.height)},
                     {"scale", "1"},
                     {"sheet", atlas.sheet},
                     {"sheetSize", Size(atlas.sheetWidth, atlas.sheetHeight)}};
  Print(meta, 1, out);
  return out + "\n}\n";
}
