// The atlas readers and the cut of the rectangles they give, on arbitrary
// text. A file is either refused with a reason or gives rectangles that fit
// their source; cut out of a small sheet, each frame then has its source's
// size (its content's with trim), and where the frame is not turned, its
// pixels are the sheet's.

#include <string_view>

#include "core/cut/atlas_cut.h"
#include "core/atlas_read/atlas_read.h"
#include "fuzz/fuzz_target.h"

namespace {

constexpr int32_t SHEET_SIDE = 64;

// A sheet whose every pixel differs from the background (0).
PixmapRef MakeSheet()
{
  PixmapRef sheet = Pixmap::Create(SHEET_SIDE, SHEET_SIDE, FORMAT_RGBA8888, 4);
  fuzz::Require(sheet != nullptr);
  for (int32_t y = 0; y < SHEET_SIDE; ++y)
    for (int32_t x = 0; x < SHEET_SIDE; ++x)
      sheet->WritePixel(x, y, 0xFF000000u | static_cast<uint32_t>(y * SHEET_SIDE + x + 1));
  return sheet;
}

void CutAndCheck(const Pixmap& sheet, const std::vector<NamedRect>& rects, bool trim)
{
  CutOptions options;
  // A small sheet's worth of frames, so hostile sources stop early.
  options.limits = ResultLimits::AtMost(int64_t{1} << 16);
  size_t next = 0;
  try {
    CutNamedRects(0, sheet.Copy(), rects, options, trim, [&](Sprite sprite, const PixelRect& box) {
      const NamedRect& r = rects.at(next++);
      fuzz::Require(box == r.region && sprite.name == r.name);
      fuzz::Require(sprite.pixels->width == sprite.w && sprite.pixels->height == sprite.h);
      fuzz::CheckPixmap(*sprite.pixels);
      if (sprite.cell.w == 0) {
        fuzz::Require(sprite.w == r.source.w && sprite.h == r.source.h);
        if (r.turn == StoredTurn::None)
          fuzz::Require(sprite.pixels->ReadPixel(r.source.x, r.source.y) == sheet.ReadPixel(r.region.x, r.region.y));
      } else {
        // Every pixel of the sheet is content: trim takes exactly the frame.
        fuzz::Require(trim && sprite.w == r.width() && sprite.h == r.height());
      }
    });
    fuzz::Require(next == rects.size());
  } catch (const SheetRefusal&) {
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<GivenAtlasPage> pages;
  try {
    pages = ReadAtlas(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const AtlasError& refusal) {
    fuzz::Require(*refusal.what() != '\0');
    return 0;
  }
  static const PixmapRef sheet = MakeSheet();
  for (const GivenAtlasPage& page : pages) {
    // A sheet of the file name a page names takes a page of that name.
    const std::string file = page.image.substr(page.image.find_last_of("/\\") + 1);
    const std::string& found = PageForSheet(pages, file).image;
    fuzz::Require(found.substr(found.find_last_of("/\\") + 1) == file);
    for (const NamedRect& r : page.rects)
      fuzz::Require(r.source.x >= 0 && r.source.y >= 0 && r.source.x + r.width() <= r.source.w &&
                    r.source.y + r.height() <= r.source.h && r.region.w >= 1 && r.region.h >= 1);
    // Every animation plays frames of its own page.
    for (const GivenAnimation& animation : page.animations)
      for (size_t frame : animation.frames)
        fuzz::Require(frame < page.rects.size());
    CutAndCheck(*sheet, page.rects, false);
    CutAndCheck(*sheet, page.rects, true);
  }
  return 0;
}
