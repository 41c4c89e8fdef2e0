#pragma once
// Reading an atlas another tool (or this one) wrote: its text gives the
// pages it names, each with the rectangles of its frames and their names.
// Pure text to rectangles: the pixels are cut elsewhere (core/cut/atlas_cut.h).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/frames/play_direction.h"
#include "core/sprite.h"

// The largest atlas file taken. Readers keep each frame's rectangle, not its
// text, and take a file in one pass (about 20 MB/s for JSON, faster for the
// others), so a file this size takes some 13 s at worst. It holds the
// tool's own atlases of sheets up to some 880,000 sprites (about 300 bytes
// a frame in the most verbose format, JSON array): an 8192 x 8192 sheet of
// 71,000 sprites writes 21 MB.
inline constexpr int64_t MAX_ATLAS_BYTES = int64_t{256} << 20;
// The longest frame or page name taken.
inline constexpr size_t MAX_ATLAS_NAME = 4096;
// The deepest nesting of JSON values or XML elements taken; the formats use
// four levels.
inline constexpr int MAX_ATLAS_DEPTH = 16;
// The largest rectangle side and source side taken: larger than any sheet.
inline constexpr int64_t MAX_ATLAS_SIDE = int64_t{1} << 24;

// How a frame's pixels were turned when they were stored in the image.
enum class StoredTurn { None, Clockwise, CounterClockwise };

struct NamedRect {
  std::string name;
  // The pixels in the image, as stored: for a turned frame its width is the
  // sprite's height.
  PixelRect region;
  StoredTurn turn = StoredTurn::None;
  // The sprite's source box: x, y where the unturned region lies in it,
  // w, h its size. Equal to the unturned region's size, at 0, 0, when the
  // frame was not trimmed.
  PixelRect source;

  // The sprite's size once turned back.
  int32_t width() const { return turn == StoredTurn::None ? region.w : region.h; }
  int32_t height() const { return turn == StoredTurn::None ? region.h : region.w; }
};

// An animation the atlas names: its frames are places in its page's rects,
// in the order they play.
struct GivenAnimation {
  std::string name;
  std::vector<size_t> frames;
  PlayDirection direction = PlayDirection::Forward;
};

struct GivenAtlasPage {
  std::string image; // the image file the page names, as written there
  std::vector<NamedRect> rects;
  std::vector<GivenAnimation> animations = {}; // empty unless the format names some
};

// Raised for a file that is not an atlas of a known format or breaks its
// format's rules; the text says what is wrong.
class AtlasError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The pages of an atlas: JSON hash or array (also Aseprite's, and Phaser's
// multi-atlas), Starling or Sparrow XML, plain "name = x y w h" lines, or
// libGDX text, told apart by their first character and, for text, its
// lines. The text is UTF-8, with or without a byte order mark, or UTF-16
// of either byte order with one.
std::vector<GivenAtlasPage> ReadAtlas(std::string_view text);

// The page of pages that describes the sheet sheetName (a file name without
// directories): the page naming an image of that file name, else the only
// page. Throws AtlasError when none fits.
const GivenAtlasPage& PageForSheet(const std::vector<GivenAtlasPage>& pages, const std::string& sheetName);

// The format readers, for ReadAtlas and the tests.
std::vector<GivenAtlasPage> ReadJsonAtlas(std::string_view text);
std::vector<GivenAtlasPage> ReadStarlingAtlas(std::string_view text);
std::vector<GivenAtlasPage> ReadLibGdxAtlas(std::string_view text);
// Whether every non-blank line is "name = x y w h"; the reader of those.
bool IsPlainTextAtlas(std::string_view text);
std::vector<GivenAtlasPage> ReadPlainTextAtlas(std::string_view text);

// Shared checks of the readers: a name within MAX_ATLAS_NAME, and a
// rectangle whose sides and source fit together. what names the frame.
void CheckAtlasName(const std::string& name);
void CheckNamedRect(const NamedRect& rect);
