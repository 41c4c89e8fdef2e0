#include "core/atlas/atlas.h"
#include "core/atlas/utf8_text.h"

namespace {

// The format is read line by line, trimmed, and a line with a colon is a
// field: names lose their control characters and colons to '_', and the
// white space at either end the reader would trim.
std::string LibGdxName(std::string_view bytes)
{
  std::string out;
  ForEachCodePoint(ValidUtf8(bytes), [&](char32_t c, std::string_view raw) {
    if (c < 0x20 || c == 0x7F || c == ':')
      out += '_';
    else
      out += raw;
  });
  const size_t first = out.find_first_not_of(' '), last = out.find_last_not_of(' ');
  if (first == std::string::npos)
    return std::string(out.size(), '_');
  return std::string(first, '_') + out.substr(first, last + 1 - first) + std::string(out.size() - last - 1, '_');
}

std::string Pair(int32_t a, int32_t b)
{
  return std::to_string(a) + ", " + std::to_string(b);
}

// One region: a frame of an animation is named after it, with its place
// there as index; any other frame has its own name and index -1.
std::string Region(const AtlasFrameView& f)
{
  const bool animated = !f.animation.empty();
  std::string out = LibGdxName(animated ? f.animation : f.name) + "\n";
  // A rotated region is stored turned counter-clockwise; size is the
  // sprite's own.
  const int32_t w = f.rotated ? f.frame.h : f.frame.w, h = f.rotated ? f.frame.w : f.frame.h;
  out += f.rotated ? "  rotate: true\n" : "  rotate: false\n";
  out += "  xy: " + Pair(f.frame.x, f.frame.y) + "\n";
  out += "  size: " + Pair(w, h) + "\n";
  // A grid frame trimmed to its content: orig is its cell, offset the
  // blank pixels removed at the cell's left and bottom edges.
  const bool trimmed = f.cell.w > 0;
  out += "  orig: " + (trimmed ? Pair(f.cell.w, f.cell.h) : Pair(w, h)) + "\n";
  out += "  offset: " +
         (trimmed ? Pair(f.sheet.x - f.cell.x, f.cell.y + f.cell.h - (f.sheet.y + f.sheet.h)) : Pair(0, 0)) + "\n";
  out += "  index: " + std::to_string(animated ? f.step : -1) + "\n";
  return out;
}

} // namespace

void AtlasLibGdx(const Atlas& atlas, AtlasText& out)
{
  // The layout every libGDX version reads: for each page a blank line, the
  // page's image and fields, then each region's name and indented fields.
  const std::vector<std::vector<size_t>> onPage = FramesOfEachPage(atlas);
  for (size_t page = 0; page < atlas.pages.size(); ++page) {
    const AtlasPage& p = atlas.pages[page];
    out += "\n" + LibGdxName(p.image) + "\n";
    out += "size: " + Pair(p.width, p.height) + "\n";
    const char* filter = atlas.filter == TextureFilter::Linear ? "Linear" : "Nearest";
    out += "format: RGBA8888\nfilter: " + std::string(filter) + ", " + filter + "\nrepeat: none\n";
    // Written only when true: readers that predate the field take any
    // line after the page's fields for a region.
    if (atlas.premultiplied)
      out += "pma: true\n";
    for (size_t place : onPage[page])
      out += Region(atlas.frames[place]);
  }
}
