#include "app/atlas_json.h"

#include <cstdio>

namespace {

// A JSON string literal. Names come from file names, taken byte for byte.
std::string Quote(const std::string& text)
{
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Size(int32_t w, int32_t h)
{
  return "{\"w\": " + std::to_string(w) + ", \"h\": " + std::to_string(h) + "}";
}

std::string Rect(const PixelRect& r)
{
  return "{\"x\": " + std::to_string(r.x) + ", \"y\": " + std::to_string(r.y) + ", \"w\": " + std::to_string(r.w) +
         ", \"h\": " + std::to_string(r.h) + "}";
}

} // namespace

std::string AtlasJson(const std::vector<AtlasFrame>& frames, const AtlasMeta& meta)
{
  std::string json = "{\n  \"frames\": {";
  for (size_t i = 0; i < frames.size(); ++i) {
    const AtlasFrame& f = frames[i];
    json += i ? ",\n" : "\n";
    json += "    " + Quote(f.name) + ": {\n";
    json += "      \"frame\": " + Rect(f.frame) + ",\n";
    json += "      \"rotated\": false,\n";
    // Sprites are cut to their box, so each fills its own source rectangle.
    json += "      \"trimmed\": false,\n";
    json += "      \"spriteSourceSize\": " + Rect({0, 0, f.frame.w, f.frame.h}) + ",\n";
    json += "      \"sourceSize\": " + Size(f.frame.w, f.frame.h) + ",\n";
    json += "      \"sheetRect\": " + Rect(f.sheet) + "\n";
    json += "    }";
  }
  json += frames.empty() ? "},\n" : "\n  },\n";
  json += "  \"meta\": {\n";
  json += "    \"app\": \"spritestrip\",\n";
  json += "    \"version\": \"" SPRITESTRIP_VERSION "\",\n";
  json += "    \"image\": " + Quote(meta.image) + ",\n";
  json += "    \"format\": \"RGBA8888\",\n";
  json += "    \"size\": " + Size(meta.width, meta.height) + ",\n";
  json += "    \"scale\": \"1\",\n";
  json += "    \"sheet\": " + Quote(meta.sheet) + ",\n";
  json += "    \"sheetSize\": " + Size(meta.sheetWidth, meta.sheetHeight) + "\n";
  json += "  }\n}\n";
  return json;
}
