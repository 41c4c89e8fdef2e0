// The cut in every mode, the layouts and composing every page under a small
// budget, as the driver runs them with --max-pixels: either a stage refuses
// the sheet (ResultTooLarge, or LayoutTooSmall for a page too small), or
// the sprites, the pages and their pixels stay within the limits and every
// page is composed with every sprite where the layout put it.
//
// Input layout: width and height (each taken modulo 65); the cutting mode
// (bit 0 --exact, bit 1 --connect 8, bits 2 and 3 --merge N - 1: none or 0
// to 2, bit 4 a grid instead); the grid's cell (low four bits the width - 1,
// high four the height - 1); the layout (bits 0 and 1: strip, rows, packed,
// packed; bit 2 --pot; bits 3 to 7 --extrude); --pad (modulo 64); --max-size
// (low four bits the width / 4, high four the height / 4; 0: none); the
// budget (the limits of --max-pixels 16 + N * N); then one byte a pixel,
// content when odd. Missing pixel bytes are background.

#include <vector>

#include "core/compose/compose.h"
#include "core/cut/cut.h"
#include "core/cut/grid_cut.h"
#include "core/layout/layout.h"
#include "fuzz/fuzz_target.h"

namespace {

constexpr size_t HEADER_BYTES = 8;
constexpr int32_t MAX_SIDE = 64;
constexpr uint32_t BACKGROUND = 0xFFFFFFFF;

PixmapRef MakeSheet(const uint8_t* data, size_t size)
{
  const int32_t width = data[0] % (MAX_SIDE + 1);
  const int32_t height = data[1] % (MAX_SIDE + 1);
  PixmapRef sheet = Pixmap::Create(width, height, FORMAT_RGBA8888);
  fuzz::Require(sheet != nullptr);
  size_t next = HEADER_BYTES;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t byte = next < size ? data[next++] : 0;
      sheet->WritePixel(x, y, byte & 1 ? 0xFF000000 | byte : BACKGROUND);
    }
  return sheet;
}

LayoutOptions LayoutFrom(const uint8_t* data)
{
  LayoutOptions options;
  constexpr LayoutKind KINDS[] = {LayoutKind::Strip, LayoutKind::Rows, LayoutKind::Packed, LayoutKind::Packed};
  options.kind = KINDS[data[4] & 3];
  options.pot = data[4] & 4;
  options.extrude = data[4] >> 3;
  options.gap = data[5] % 64;
  options.maxWidth = (data[6] & 15) * 4;
  options.maxHeight = (data[6] >> 4) * 4;
  return options;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::SilenceStandardOutput();
  if (size < HEADER_BYTES)
    return 0;
  const ResultLimits limits = ResultLimits::AtMost(16 + int64_t{data[7]} * data[7]);
  CutOptions cut;
  cut.exact = data[2] & 1;
  cut.eightConnected = data[2] & 2;
  cut.merge = (data[2] >> 2 & 3) - 1;
  cut.limits = limits;
  const bool grid = data[2] & 16;
  GridOptions cells;
  cells.cellWidth = (data[3] & 15) + 1;
  cells.cellHeight = (data[3] >> 4) + 1;

  std::vector<Sprite> sprites;
  int64_t boxPixels = 0;
  const SpriteSink keep = [&](Sprite sprite, const PixelRect&) {
    boxPixels += int64_t{sprite.w} * sprite.h;
    sprites.push_back(std::move(sprite));
  };
  try {
    PixmapRef sheet = MakeSheet(data, size);
    if (grid)
      CutGrid(BACKGROUND, sheet, cells, cut, keep);
    else
      CutSprites(BACKGROUND, std::move(sheet), cut, keep);
  } catch (const ResultTooLarge&) {
    return 0;
  }
  fuzz::Require(static_cast<int64_t>(sprites.size()) <= limits.sprites && boxPixels <= limits.pixels);
  if (sprites.empty())
    return 0;

  const LayoutOptions options = LayoutFrom(data);
  Layout layout;
  try {
    layout = LayOut(SizesOf(sprites), options, limits);
  } catch (const ResultTooLarge&) {
    return 0;
  } catch (const LayoutTooSmall&) {
    return 0;
  }
  fuzz::Require(!layout.pages.empty() && static_cast<int64_t>(layout.pages.size()) <= limits.pages);
  int64_t pagePixels = 0;
  for (const PageSize& page : layout.pages) {
    pagePixels += int64_t{page.width} * page.height;
    if (options.pot)
      fuzz::Require((page.width & (page.width - 1)) == 0 && (page.height & (page.height - 1)) == 0);
    fuzz::Require(options.maxWidth == 0 || page.width <= options.maxWidth);
    fuzz::Require(options.maxHeight == 0 || page.height <= options.maxHeight);
  }
  fuzz::Require(pagePixels <= limits.pixels);

  // Composing lets each sprite's pixels go: keep them to compare.
  std::vector<PixmapRef> copies;
  for (const Sprite& sprite : sprites)
    copies.push_back(sprite.pixels->Copy());
  const std::vector<std::vector<size_t>> onPage = SpritesByPage(layout);
  const int32_t e = layout.extrude;
  for (size_t p = 0; p < layout.pages.size(); ++p) {
    const PageSize pageSize = layout.pages[p];
    for (const size_t i : onPage[p]) {
      const PixelRect& f = layout.frames[i];
      fuzz::Require(layout.page[i] == static_cast<int32_t>(p) && f.w == sprites[i].w && f.h == sprites[i].h);
      fuzz::Require(f.x - e >= 0 && f.y - e >= 0 && f.x + f.w + e <= pageSize.width &&
                    f.y + f.h + e <= pageSize.height);
    }
    const PixmapRef result = ComposeResult(layout, static_cast<int32_t>(p), onPage[p], sprites, BACKGROUND);
    fuzz::Require(result->width == pageSize.width && result->height == pageSize.height);
    fuzz::CheckPixmap(*result);
    for (const size_t i : onPage[p]) {
      const PixelRect& f = layout.frames[i];
      for (int32_t y = 0; y < f.h; ++y)
        for (int32_t x = 0; x < f.w; ++x)
          fuzz::Require(result->ReadPixel(f.x + x, f.y + y) == copies[i]->ReadPixel(x, y));
    }
  }
  return 0;
}
