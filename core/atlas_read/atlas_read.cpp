/*
 * Turns an atlas file into checked pages and finds the page for a sheet. ReadAtlas brings the text
 * to UTF-8, picks a format reader by the first non-blank character, and puts every page it gets
 * back through the same checks. PageForSheet then chooses among those pages by image file name.
 * Whatever breaks a rule ends in an AtlasError.
 */
#include "core/atlas_read/atlas_read.h"

#include "core/atlas_read/utf16_text.h"

namespace {

// "walk/0001.png" -> "0001.png": the file name alone.
std::string_view FileName(std::string_view path)
{
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string Quote(const std::string& name)
{
  // A name of exactly 64 bytes is shown whole; a longer one is cut there and gets the dots.
  return "\"" + name.substr(0, 64) + (name.size() > 64 ? "...\"" : "\"");
}

// The text as UTF-8 without a byte order mark, which is no part of any
// format's syntax; UTF-16 is told by its mark alone, and transcoded into
// kept.
std::string_view AsUtf8(std::string_view text, std::string& kept)
{
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    return text.substr(3);
  const bool little = text.substr(0, 2) == "\xFF\xFE", big = text.substr(0, 2) == "\xFE\xFF";
  if (!little && !big)
    return text;
  std::optional<std::string> utf8 = Utf16ToUtf8(text.substr(2), little ? ByteOrder::Little : ByteOrder::Big);
  if (!utf8)
    throw AtlasError(std::string("not valid UTF-16 ") + (little ? "LE" : "BE") +
                     ": an odd number of bytes, or a surrogate without its other half");
  // The view returned points into kept, so the caller's string must outlive it.
  kept = std::move(*utf8);
  return kept;
}

void CheckAnimations(const GivenAtlasPage& page)
{
  for (const GivenAnimation& animation : page.animations) {
    CheckAtlasName(animation.name);
    // Frames are indexes into this page's rects: with 3 rects, 0 to 2 pass.
    for (size_t frame : animation.frames)
      if (frame >= page.rects.size())
        throw AtlasError("animation " + Quote(animation.name) + " names a frame the page does not have");
  }
}

} // namespace

std::vector<GivenAtlasPage> ReadAtlas(std::string_view file)
{
  // The limit is on the bytes as given, before any transcoding makes a second copy.
  if (file.size() > static_cast<size_t>(MAX_ATLAS_BYTES))
    throw AtlasError("larger than the " + std::to_string(MAX_ATLAS_BYTES) + " bytes an atlas may have");
  std::string transcoded;
  const std::string_view text = AsUtf8(file, transcoded);
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos)
    throw AtlasError("empty");
  std::vector<GivenAtlasPage> pages;
  // The libGDX reader comes last because it has no telling first character: it gets whatever no
  // other test claimed.
  if (text[first] == '{')
    pages = ReadJsonAtlas(text);
  else if (text[first] == '<')
    pages = ReadStarlingAtlas(text);
  else if (text[first] == '[')
    throw AtlasError("a JSON array, not an atlas of a known format");
  else if (IsPlainTextAtlas(text))
    pages = ReadPlainTextAtlas(text);
  else
    pages = ReadLibGdxAtlas(text);
  // Checked here for every format: ReadJsonAtlas, for one, does not itself test that a trimmed
  // frame fits its source.
  size_t frames = 0;
  for (const GivenAtlasPage& page : pages) {
    frames += page.rects.size();
    for (const NamedRect& rect : page.rects)
      CheckNamedRect(rect);
    CheckAnimations(page);
  }
  // Counted over all pages, so a page without frames passes if another has some.
  if (frames == 0)
    throw AtlasError("names no frames: not an atlas of a known format, or an empty one");
  return pages;
}

// The result refers into pages, which must outlive it. Of several pages with the same file name,
// the first wins.
const GivenAtlasPage& PageForSheet(const std::vector<GivenAtlasPage>& pages, const std::string& sheetName)
{
  for (const GivenAtlasPage& page : pages)
    if (FileName(page.image) == sheetName)
      return page;
  // A lone page is taken even if it names another image.
  if (pages.size() == 1)
    return pages.front();
  std::string names;
  for (const GivenAtlasPage& page : pages)
    names += (names.empty() ? "" : ", ") + Quote(page.image);
  throw AtlasError(pages.empty() ? "names no page"
                                 : "names no page for " + Quote(sheetName) + " (its pages: " + names + ")");
}

void CheckAtlasName(const std::string& name)
{
  if (name.size() > MAX_ATLAS_NAME)
    throw AtlasError("a name of " + std::to_string(name.size()) + " bytes, more than the " +
                     std::to_string(MAX_ATLAS_NAME) + " taken");
}

void CheckNamedRect(const NamedRect& r)
{
  CheckAtlasName(r.name);
  // Both ends are included: a place may be 0, a size must be at least 1.
  const auto within = [](int64_t v, int64_t min) { return v >= min && v <= MAX_ATLAS_SIDE; };
  const std::string frame = "frame " + Quote(r.name) + ": ";
  if (!within(r.region.x, 0) || !within(r.region.y, 0))
    throw AtlasError(frame + "its place is negative or past " + std::to_string(MAX_ATLAS_SIDE));
  if (!within(r.region.w, 1) || !within(r.region.h, 1))
    throw AtlasError(frame + "its size is not from 1 to " + std::to_string(MAX_ATLAS_SIDE));
  if (!within(r.source.w, 1) || !within(r.source.h, 1))
    throw AtlasError(frame + "its source size is not from 1 to " + std::to_string(MAX_ATLAS_SIDE));
  // Sums are taken in 64 bits, as source.x has no upper bound of its own yet and could overflow
  // 32. A turned region of 20 x 30 is 30 wide here, so at x 5 it needs a source at least 35 wide.
  if (r.source.x < 0 || r.source.y < 0 || int64_t{r.source.x} + r.width() > r.source.w ||
      int64_t{r.source.y} + r.height() > r.source.h)
    throw AtlasError(frame + "it does not lie within its source size");
}
