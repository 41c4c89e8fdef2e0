#include <cstdio>

#include "core/atlas/atlas.h"
#include "core/atlas/shortest_double.h"
#include "core/atlas/utf8_text.h"

namespace {

// An attribute value: markup characters as entities, white space as
// character references (so readers keep it), and the code points XML 1.0
// cannot carry at all as U+FFFD.
std::string XmlAttribute(const std::string& bytes)
{
  std::string out = "\"";
  ForEachCodePoint(ValidUtf8(bytes), [&](char32_t c, std::string_view raw) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\t': out += "&#9;"; break;
    case '\n': out += "&#10;"; break;
    case '\r': out += "&#13;"; break;
    default:
      if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
        out += "\xEF\xBF\xBD";
      else
        out += raw;
    }
  });
  return out + "\"";
}

// A frame of an animation is named after it with its place there, padded
// so that getTextures' sorting by name keeps the order.
std::string SubTextureName(const AtlasFrameView& f)
{
  if (f.animation.empty())
    return std::string(f.name);
  char step[24];
  std::snprintf(step, sizeof step, "_%04d", f.step);
  return std::string(f.animation) + step;
}

// A number of pixels, shortest digits: "8", "7.5".
std::string Pixels(double value)
{
  return ShortestDouble(value);
}

} // namespace

void AtlasStarling(const Atlas& atlas, AtlasText& out)
{
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const AtlasPage& page = atlas.pages.at(0);
  out += "<TextureAtlas imagePath=" + XmlAttribute(page.image) + " width=\"" + std::to_string(page.width) +
         "\" height=\"" + std::to_string(page.height) + "\">\n";
  for (const AtlasFrameView f : atlas.frames) {
    out += "  <SubTexture name=" + XmlAttribute(SubTextureName(f)) + " x=\"" + std::to_string(f.frame.x) + "\" y=\"" +
           std::to_string(f.frame.y) + "\" width=\"" + std::to_string(f.frame.w) + "\" height=\"" +
           std::to_string(f.frame.h) + "\"";
    // x, y, width and height are the pixels as stored, turned clockwise.
    if (f.rotated)
      out += " rotated=\"true\"";
    // A grid frame trimmed to its content: its cell, placed relative to the
    // frame (so the offsets are negative or 0).
    if (f.cell.w > 0)
      out += " frameX=\"" + std::to_string(f.cell.x - f.sheet.x) + "\" frameY=\"" + std::to_string(f.cell.y - f.sheet.y) +
             "\" frameWidth=\"" + std::to_string(f.cell.w) + "\" frameHeight=\"" + std::to_string(f.cell.h) + "\"";
    // Starling takes the pivot in pixels from the frame's top-left corner
    // (the cell's, when trimmed).
    if (f.pivot) {
      const PixelRect& source = f.cell.w > 0 ? f.cell : f.frame;
      out += " pivotX=\"" + Pixels(f.pivot->x * source.w) + "\" pivotY=\"" + Pixels(f.pivot->y * source.h) + "\"";
    }
    out += "/>\n";
  }
  out += "</TextureAtlas>\n";
}
