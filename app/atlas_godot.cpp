#include <cstdio>

#include "app/atlas.h"
#include "app/utf8_text.h"

namespace {

// A string as Godot's text resources quote it: backslash escapes for the
// quote, the backslash and control characters.
std::string GodotString(const std::string& bytes)
{
  std::string out = "\"";
  ForEachCodePoint(ValidUtf8(bytes), [&](char32_t c, std::string_view raw) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += raw;
    }
  });
  return out + "\"";
}

} // namespace

std::string AtlasGodot(const Atlas& atlas)
{
  const size_t steps = 2 + atlas.frames.size(); // the texture, the frames, the resource
  std::string out = "[gd_resource type=\"SpriteFrames\" load_steps=" + std::to_string(steps) + " format=3]\n\n";
  // A relative path: Godot takes it from the resource file's directory.
  out += "[ext_resource type=\"Texture2D\" path=" + GodotString(atlas.image) + " id=\"1\"]\n\n";
  for (size_t i = 0; i < atlas.frames.size(); ++i) {
    const PixelRect& r = atlas.frames[i].frame;
    out += "[sub_resource type=\"AtlasTexture\" id=\"AtlasTexture_" + std::to_string(i) + "\"]\n";
    out += "resource_name = " + GodotString(atlas.frames[i].name) + "\n";
    out += "atlas = ExtResource(\"1\")\n";
    out += "region = Rect2(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + ")\n";
    // A grid frame trimmed to its content keeps its cell's size: the margin
    // places the region in the cell and adds what was trimmed.
    const AtlasFrame& f = atlas.frames[i];
    if (f.cell.w > 0)
      out += "margin = Rect2(" + std::to_string(f.sheet.x - f.cell.x) + ", " + std::to_string(f.sheet.y - f.cell.y) +
             ", " + std::to_string(f.cell.w - r.w) + ", " + std::to_string(f.cell.h - r.h) + ")\n";
    out += "\n";
  }
  out += "[resource]\nanimations = [{\n\"frames\": [";
  for (size_t i = 0; i < atlas.frames.size(); ++i)
    out += std::string(i ? ", " : "") + "{\n\"duration\": 1.0,\n\"texture\": SubResource(\"AtlasTexture_" +
           std::to_string(i) + "\")\n}";
  out += "],\n\"loop\": true,\n\"name\": &" + GodotString(atlas.name) + ",\n\"speed\": 5.0\n}]\n";
  return out;
}
