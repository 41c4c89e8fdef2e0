#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/atlas/atlas.h"
#include "core/atlas/shortest_double.h"
#include "core/atlas/utf8_text.h"

namespace {

// A string as Godot's text resources quote it: backslash escapes for the
// quote, the backslash and control characters.
std::string GodotString(std::string_view bytes)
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

// A float as Godot writes it: the shortest digits, with ".0" when whole.
std::string GodotFloat(double value)
{
  std::string text = ShortestDouble(value);
  if (text.find_first_of(".e") == std::string::npos)
    text += ".0";
  return text;
}

// The blank pixels to add before and after a side of size pixels so that
// the pivot at fraction of it lies in the middle, where a centred
// AnimatedSprite2D puts its node's position; the pivot is taken to the
// nearest half pixel.
std::pair<int64_t, int64_t> Centring(double fraction, int32_t size)
{
  const int64_t twice = std::llround(2 * fraction * size);
  return {std::max<int64_t>(0, size - twice), std::max<int64_t>(0, twice - size)};
}

} // namespace

void AtlasGodot(const Atlas& atlas, AtlasText& out)
{
  // The textures, the frames, the resource.
  const size_t steps = atlas.pages.size() + atlas.frames.size() + 1;
  out += "[gd_resource type=\"SpriteFrames\" load_steps=" + std::to_string(steps) + " format=3]\n\n";
  // Relative paths: Godot takes them from the resource file's directory.
  for (size_t page = 0; page < atlas.pages.size(); ++page)
    out += "[ext_resource type=\"Texture2D\" path=" + GodotString(atlas.pages[page].image) + " id=\"" +
           std::to_string(page + 1) + "\"]\n\n";
  for (size_t i = 0; i < atlas.frames.size(); ++i) {
    const AtlasFrameView f = atlas.frames[i];
    const PixelRect& r = f.frame;
    out += "[sub_resource type=\"AtlasTexture\" id=\"AtlasTexture_" + std::to_string(i) + "\"]\n";
    out += "resource_name = " + GodotString(f.name) + "\n";
    out += "atlas = ExtResource(\"" + std::to_string(f.page + 1) + "\")\n";
    out += "region = Rect2(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + ")\n";
    // A grid frame trimmed to its content keeps its cell's size: the margin
    // places the region in the cell and adds what was trimmed. A pivot
    // widens the margin further so that the pivot is the frame's middle.
    const bool trimmed = f.cell.w > 0;
    const PixelRect source = trimmed ? f.cell : PixelRect{f.sheet.x, f.sheet.y, r.w, r.h};
    const auto [left, right] = f.pivot ? Centring(f.pivot->x, source.w) : std::pair<int64_t, int64_t>{};
    const auto [top, bottom] = f.pivot ? Centring(f.pivot->y, source.h) : std::pair<int64_t, int64_t>{};
    if (trimmed || left + right + top + bottom > 0)
      out += "margin = Rect2(" + std::to_string(f.sheet.x - source.x + left) + ", " +
             std::to_string(f.sheet.y - source.y + top) + ", " + std::to_string(source.w - r.w + left + right) + ", " +
             std::to_string(source.h - r.h + top + bottom) + ")\n";
    out += "\n";
  }

  // Without animations asked for, one of every frame named after the sheet,
  // as it always was.
  std::vector<AtlasAnimation> animations = atlas.animations;
  double speed = atlas.fps;
  if (atlas.animations.empty()) {
    animations.push_back({atlas.name, {}});
    for (size_t i = 0; i < atlas.frames.size(); ++i)
      animations.back().frames.push_back(i);
    speed = 5;
  }

  out += "[resource]\nanimations = [";
  for (size_t a = 0; a < animations.size(); ++a) {
    out += a ? ", {\n\"frames\": [" : "{\n\"frames\": [";
    const std::vector<size_t>& frames = animations[a].frames;
    for (size_t k = 0; k < frames.size(); ++k) {
      // A frame's duration is relative to the animation's speed.
      const int32_t ms = atlas.frames[frames[k]].durationMs;
      out += std::string(k ? ", " : "") + "{\n\"duration\": " + GodotFloat(ms > 0 ? ms * speed / 1000.0 : 1.0) +
             ",\n\"texture\": SubResource(\"AtlasTexture_" + std::to_string(frames[k]) + "\")\n}";
    }
    out += "],\n\"loop\": true,\n\"name\": &" + GodotString(animations[a].name) + ",\n\"speed\": " +
           GodotFloat(speed) + "\n}";
  }
  out += "]\n";
}
