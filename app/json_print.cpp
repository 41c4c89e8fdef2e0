/*
 * Builds the JSON objects for an atlas and turns them into text. AtlasJson keeps keys in insertion
 * order, so the order written here is the order printed. PrintJson recurses through objects and
 * hands everything else to JsonScalar, so an array lands on one line whatever it holds.
 */
#include "app/json_print.h"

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
  // Without a cell the source starts at the sprite's own corner, so spriteSourceSize starts at 0,
  // 0. A cell at 32, 0 with content from 35, 2 gives 3, 2.
  const PixelRect source = trimmed ? f.cell : PixelRect{f.sheet.x, f.sheet.y, f.frame.w, f.frame.h};
  return {{"frame", Rect(f.frame)},
          {"rotated", false},
          {"trimmed", trimmed},
          {"spriteSourceSize", Rect({f.sheet.x - source.x, f.sheet.y - source.y, f.frame.w, f.frame.h})},
          {"sourceSize", Size(source.w, source.h)},
          {"sheetRect", Rect(f.sheet)}};
}

AtlasJson MetaJson(const Atlas& atlas)
{
  return {{"app", "spritestrip"},
          {"version", SPRITESTRIP_VERSION},
          {"image", atlas.image},
          {"format", "RGBA8888"},
          {"size", Size(atlas.width, atlas.height)},
          {"scale", "1"},
          {"sheet", atlas.sheet},
          {"sheetSize", Size(atlas.sheetWidth, atlas.sheetHeight)}};
}

std::string JsonScalar(const AtlasJson& value)
{
  // An indent of -1 keeps the dump on one line. The replace handler is needed because the default
  // one throws on invalid UTF-8.
  return value.dump(-1, ' ', false, AtlasJson::error_handler_t::replace);
}

void PrintJson(const AtlasJson& value, int depth, std::string& out)
{
  if (!value.is_object() || value.empty()) {
    out += value.is_object() ? "{}" : JsonScalar(value);
    return;
  }
  const bool flat = IsFlat(value);
  // This indent is for the items; the opening brace gets none, as it follows a key already
  // written, and the closing brace sits one level less deep.
  const std::string indent(static_cast<size_t>(depth + 1) * 2, ' ');
  out += flat ? "{" : "{\n";
  bool first = true;
  for (const auto& [key, item] : value.items()) {
    if (!first)
      out += flat ? ", " : ",\n";
    first = false;
    if (!flat)
      out += indent;
    out += JsonScalar(key) + ": ";
    PrintJson(item, depth + 1, out);
  }
  if (!flat)
    out += "\n" + std::string(static_cast<size_t>(depth) * 2, ' ');
  out += "}";
}
