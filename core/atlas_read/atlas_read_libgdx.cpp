// The libGDX text atlas, in both its forms. Pages are separated by blank
// lines; a page starts with its image's file name and its fields
// ("size: 64, 32", "format: ..."), then come its regions: a line without a
// colon names one, and its fields follow. Packers indent a region's fields
// and not its name, so an unindented line followed by an indented field
// names a region even with a colon in it ("walk:1"); taken for a field, it
// would hand its own fields to the region before. The older form gives "xy",
// "size", "orig" and "offset"; the newer "bounds" (x, y, width, height) and
// "offsets" (offset x, offset y, original width, original height). Other
// fields (split, pad, filter, ...) are not needed to cut.
//
// "size" and "bounds" give the region's unrotated size; "rotate: true" (or
// "rotate: 90") means it was stored turned a quarter counter-clockwise, so
// in the image it covers height x width pixels. libGDX's AtlasRegion
// documents it so ("If true, the region has been rotated 90 degrees counter
// clockwise"). "offset" counts from the original's left and bottom edges.
// A region with "index" 0 or more is named "name_index", as the file it was
// packed from was, so frames of one animation keep apart.

#include <charconv>
#include <optional>

#include "core/atlas_read/atlas_read.h"

namespace {

std::string_view Trim(std::string_view s)
{
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos)
    return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool Indented(std::string_view line)
{
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// Whether the line after the one ending at rest's start is an indented
// field, as a region's fields are.
bool StartsIndentedField(std::string_view rest)
{
  if (rest.empty())
    return false;
  const std::string_view next = rest.substr(1, rest.find('\n', 1) - 1);
  return Indented(next) && next.find(':') != std::string_view::npos;
}

struct Region {
  NamedRect rect;
  bool placed = false, sized = false, hasOrig = false;
  int32_t index = -1;
  int32_t offsetX = 0, offsetY = 0, origW = 0, origH = 0;
};

class LibGdxReader {
public:
  std::vector<GivenAtlasPage> Read(std::string_view text)
  {
    bool inPage = false;
    for (size_t start = 0; start <= text.size();) {
      const size_t end = std::min(text.find('\n', start), text.size());
      const std::string_view raw = text.substr(start, end - start);
      const std::string_view line = Trim(raw);
      start = end + 1;
      ++_line;
      if (line.empty()) {
        Finish();
        inPage = false;
        continue;
      }
      const size_t colon = line.find(':');
      const bool namesRegion =
          colon == std::string_view::npos || (!Indented(raw) && StartsIndentedField(text.substr(end)));
      if (!inPage) {
        if (colon != std::string_view::npos && _pages.empty())
          throw AtlasError("not an atlas of a known format (JSON, XML or libGDX text)");
        _pages.push_back({std::string(line), {}});
        CheckAtlasName(_pages.back().image);
        inPage = true;
      } else if (namesRegion) {
        Finish();
        _region = Region{};
        _region->rect.name = std::string(line);
        CheckAtlasName(_region->rect.name);
      } else if (_region) {
        Field(Trim(line.substr(0, colon)), line.substr(colon + 1));
      }
    }
    Finish();
    return std::move(_pages);
  }

private:
  [[noreturn]] void Fail(const std::string& what) const
  {
    throw AtlasError("line " + std::to_string(_line) + ": " + what);
  }

  // The comma-separated whole numbers of a field; count of them expected.
  std::vector<int32_t> Numbers(std::string_view key, std::string_view values, size_t count) const
  {
    std::vector<int32_t> numbers;
    for (size_t start = 0; start <= values.size();) {
      const size_t end = std::min(values.find(',', start), values.size());
      const std::string_view item = Trim(values.substr(start, end - start));
      start = end + 1;
      int64_t n = 0;
      const auto [stop, error] = std::from_chars(item.data(), item.data() + item.size(), n);
      if (item.empty() || error != std::errc() || stop != item.data() + item.size() || n < -MAX_ATLAS_SIDE ||
          n > MAX_ATLAS_SIDE)
        Fail(std::string(key) + ": \"" + std::string(item.substr(0, 32)) + "\" is not a whole number");
      numbers.push_back(static_cast<int32_t>(n));
    }
    if (numbers.size() != count)
      Fail(std::string(key) + " takes " + std::to_string(count) + " numbers");
    return numbers;
  }

  void Field(std::string_view key, std::string_view values)
  {
    Region& r = *_region;
    if (key == "rotate") {
      const std::string_view v = Trim(values);
      if (v == "true" || v == "90")
        r.rect.turn = StoredTurn::CounterClockwise;
      else if (v == "false" || v == "0")
        r.rect.turn = StoredTurn::None;
      else
        Fail("rotate: \"" + std::string(v.substr(0, 32)) + "\" is not true, false, 0 or 90");
    } else if (key == "xy") {
      const auto n = Numbers(key, values, 2);
      r.rect.region.x = n[0], r.rect.region.y = n[1], r.placed = true;
    } else if (key == "size") {
      const auto n = Numbers(key, values, 2);
      r.rect.region.w = n[0], r.rect.region.h = n[1], r.sized = true;
    } else if (key == "bounds") {
      const auto n = Numbers(key, values, 4);
      r.rect.region = {n[0], n[1], n[2], n[3]};
      r.placed = r.sized = true;
    } else if (key == "orig") {
      const auto n = Numbers(key, values, 2);
      r.origW = n[0], r.origH = n[1], r.hasOrig = true;
    } else if (key == "offset") {
      const auto n = Numbers(key, values, 2);
      r.offsetX = n[0], r.offsetY = n[1];
    } else if (key == "offsets") {
      const auto n = Numbers(key, values, 4);
      r.offsetX = n[0], r.offsetY = n[1], r.origW = n[2], r.origH = n[3], r.hasOrig = true;
    } else if (key == "index") {
      r.index = Numbers(key, values, 1)[0];
    }
  }

  // Ends the region being read, if any, and adds it to the page.
  void Finish()
  {
    if (!_region)
      return;
    Region r = std::move(*_region);
    _region.reset();
    if (!r.placed || !r.sized)
      Fail("region \"" + r.rect.name.substr(0, 64) + "\" has no xy and size, nor bounds");
    // size is the unrotated width and height; the image holds them turned.
    const int32_t w = r.rect.region.w, h = r.rect.region.h;
    if (r.rect.turn != StoredTurn::None)
      std::swap(r.rect.region.w, r.rect.region.h);
    if (!r.hasOrig)
      r.origW = w, r.origH = h;
    r.rect.source = {r.offsetX, r.origH - r.offsetY - h, r.origW, r.origH};
    if (r.index >= 0)
      r.rect.name += "_" + std::to_string(r.index);
    _pages.back().rects.push_back(std::move(r.rect));
  }

  std::vector<GivenAtlasPage> _pages;
  std::optional<Region> _region;
  int64_t _line = 0;
};

} // namespace

std::vector<GivenAtlasPage> ReadLibGdxAtlas(std::string_view text)
{
  return LibGdxReader().Read(text);
}
