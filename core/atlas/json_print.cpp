/*
 * Prints the parts the JSON atlas writers share. Small values such as the meta block are built as
 * AtlasJson and laid out by PrintJson, while frames and animations, which can be many, are
 * appended straight to the text. FramePrinter keeps the last pivot's text between frames, so one
 * printer should serve a whole file. The text is only ever appended to, so callers must write the
 * surrounding brackets and commas in step with these functions.
 */
#include "core/atlas/json_print.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

AtlasJson Size(int32_t w, int32_t h)
{
  return {{"w", w}, {"h", h}};
}

// Looks at direct children only: an object holding even an empty array is not flat and gets one
// line per member.
bool IsFlat(const AtlasJson& value)
{
  for (const auto& item : value)
    if (item.is_structured())
      return false;
  return true;
}

// Printable ASCII but the quote and the backslash: what JSON takes as it is.
bool NeedsNoEscape(std::string_view bytes)
{
  // Where char is signed, bytes past ASCII are negative and fail the first test; where it is
  // unsigned they fail the second. Both ways they take the slower path.
  for (const char c : bytes)
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\')
      return false;
  return true;
}

// Alike to the bit, so -0.0 is not 0.0 (nor does NaN differ from itself).
bool SameBits(double a, double b)
{
  uint64_t x = 0, y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

std::string_view Spaces(int depth)
{
  // One static run of spaces is sliced, so indenting a frame allocates nothing. Depth 5 gives 10
  // spaces; past depth 128 the indent stays at 256.
  static const std::string spaces(256, ' ');
  return std::string_view(spaces).substr(0, std::min<size_t>(spaces.size(), static_cast<size_t>(depth) * 2));
}

} // namespace

AtlasJson MetaJson(const Atlas& atlas)
{
  // The first page stands for the image and its size here; at(0) throws for an atlas without
  // pages.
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
  // Bytes that are not valid UTF-8 become U+FFFD; the library's default handler would throw
  // instead.
  return value.dump(-1, ' ', false, AtlasJson::error_handler_t::replace);
}

void PrintJson(const AtlasJson& value, int depth, AtlasText& out)
{
  // Empty containers end here, so the code below has at least one item and never puts a line break
  // between bare brackets.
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

void PrintJsonString(std::string_view bytes, AtlasText& out)
{
  // Plain names, the common case, are copied between quotes without building a JSON value.
  if (!NeedsNoEscape(bytes)) {
    out += JsonScalar(std::string(bytes));
    return;
  }
  out += '"';
  out += bytes;
  out += '"';
}

void FramePrinter::Number(int32_t value)
{
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  // No terminator is written, hence the explicit length.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  _out += std::string_view(digits, static_cast<size_t>(end - digits));
}

void FramePrinter::Rect(const PixelRect& r)
{
  _out += "{\"x\": ";
  Number(r.x);
  _out += ", \"y\": ";
  Number(r.y);
  _out += ", \"w\": ";
  Number(r.w);
  _out += ", \"h\": ";
  Number(r.h);
  _out += '}';
}

void FramePrinter::Size(int32_t w, int32_t h)
{
  _out += "{\"w\": ";
  Number(w);
  _out += ", \"h\": ";
  Number(h);
  _out += '}';
}

void FramePrinter::Print(const AtlasFrameView& f, int depth, std::optional<int32_t> durationMs)
{
  // Sprites are cut to their box, so each fills its own source rectangle;
  // a grid frame trimmed to its content has its cell as the source.
  const bool trimmed = f.cell.w > 0;
  // A rotated frame is stored turned a quarter clockwise; "frame" gives the
  // sprite's own width and height, so it covers h x w pixels of the image.
  const int32_t w = f.rotated ? f.frame.h : f.frame.w, h = f.rotated ? f.frame.w : f.frame.h;
  const PixelRect source = trimmed ? f.cell : PixelRect{f.sheet.x, f.sheet.y, w, h};
  const std::string_view indent = Spaces(depth + 1);
  bool first = true;
  // Starts a member: the first one also opens the object, later ones put the comma before
  // themselves. Optional members can thus be skipped without leaving a stray comma.
  const auto member = [&](std::string_view quotedKey) {
    _out += first ? "{\n" : ",\n";
    first = false;
    _out += indent;
    _out += quotedKey;
  };
  if (_members.filename) {
    member("\"filename\": ");
    PrintJsonString(f.name, _out);
  }
  member("\"frame\": ");
  Rect({f.frame.x, f.frame.y, w, h});
  member(f.rotated ? "\"rotated\": true" : "\"rotated\": false");
  member(trimmed ? "\"trimmed\": true" : "\"trimmed\": false");
  member("\"spriteSourceSize\": ");
  // Where the content sits in its source: a cell at x 32 with content from x 37 gives x 5.
  // Untrimmed frames give 0, 0.
  Rect({f.sheet.x - source.x, f.sheet.y - source.y, w, h});
  member("\"sourceSize\": ");
  Size(source.w, source.h);
  if (_members.sheetRect) {
    member("\"sheetRect\": ");
    Rect(f.sheet);
  }
  if (f.pivot) {
    // The pivot's text is made again only when its value changes. Bits are compared because -0.0
    // equals 0.0 yet prints differently.
    if (!_pivot || !SameBits(_pivot->x, f.pivot->x) || !SameBits(_pivot->y, f.pivot->y)) {
      _pivot = f.pivot;
      _pivotText = "{\"x\": " + JsonScalar(f.pivot->x) + ", \"y\": " + JsonScalar(f.pivot->y) + "}";
    }
    member("\"pivot\": ");
    _out += _pivotText;
  }
  if (durationMs) {
    member("\"duration\": ");
    Number(*durationMs);
  }
  _out += '\n';
  _out += Spaces(depth);
  _out += '}';
}

void PrintAnimations(const Atlas& atlas, AtlasText& out)
{
  // The text starts with a comma, so a member must already stand before it; without animations
  // nothing is written, not even the key.
  if (atlas.animations.empty())
    return;
  // Printed one by one, as the frames are: no lookups by key.
  out += ",\n  \"animations\": {";
  for (size_t a = 0; a < atlas.animations.size(); ++a) {
    const AtlasAnimation& animation = atlas.animations[a];
    out += (a ? ",\n    " : "\n    ") + JsonScalar(animation.name) + ": [";
    // An array of strings: on one line.
    for (size_t k = 0; k < animation.frames.size(); ++k) {
      if (k)
        out += ", ";
      // Animations hold places in atlas.frames, not plan numbers, so they index it directly.
      PrintJsonString(atlas.frames[animation.frames[k]].name, out);
    }
    out += ']';
  }
  out += "\n  }";
}

void MultiAtlasJson(const Atlas& atlas, AtlasText& out)
{
  out += "{\n  \"textures\": [";
  const std::vector<std::vector<size_t>> onPage = FramesOfEachPage(atlas);
  // A single printer serves all textures, so the pivot text carries over from page to page.
  FramePrinter frames(out, {.filename = true});
  for (size_t page = 0; page < atlas.pages.size(); ++page) {
    const AtlasPage& p = atlas.pages[page];
    // Each texture at depth 2, its frames at depth 4.
    out += page ? ",\n    {\n      \"image\": " : "\n    {\n      \"image\": ";
    PrintJsonString(p.image, out);
    out += ",\n      \"format\": \"RGBA8888\",\n      \"size\": ";
    PrintJson(Size(p.width, p.height), 3, out);
    out += ",\n      \"scale\": 1,\n      \"frames\": ";
    // The loop writes the opening bracket with its first frame, so a page without frames needs its
    // brackets written here.
    if (onPage[page].empty())
      out += "[]";
    for (size_t k = 0; k < onPage[page].size(); ++k) {
      out += k ? ",\n        " : "[\n        ";
      frames.Print(atlas.frames[onPage[page][k]], 4);
    }
    if (!onPage[page].empty())
      out += "\n      ]";
    out += "\n    }";
  }
  out += "\n  ]";
  PrintAnimations(atlas, out);
  out += ",\n  \"meta\": ";
  AtlasJson meta = MetaJson(atlas);
  // These four stand in each texture above; in meta they would describe the first page alone.
  for (const char* key : {"image", "format", "size", "scale"})
    meta.erase(key);
  PrintJson(meta, 1, out);
  out += "\n}\n";
}
