// The cut, the strip layout and the composed result on a small sheet, as
// the driver runs them on every decoded image, and the grid --grid auto
// finds on it.
//
// Input layout: width and height (each taken modulo 65, so sides of 0 to 64:
// a BMP may be 0 pixels wide), the pixel format (1 to 6), a byte whose low
// four bits are the row alignment (1 to 16) and whose high four the cutting
// mode (bit 4 --exact, bit 5 --connect 8, bits 6 and 7 --merge N - 1: none
// or 0 to 2), the background colour as ARGB, least significant byte first,
// then the pixels row by row as stored. Missing pixel bytes are 0, the
// transparent black most sheets use as background.

#include <vector>

#include "core/compose/compose.h"
#include "core/cut/cut.h"
#include "core/cut/grid_detect.h"
#include "core/layout/layout.h"
#include "core/cut/trim.h"
#include "fuzz/fuzz_target.h"

namespace {

constexpr size_t HEADER_BYTES = 8;
constexpr int32_t MAX_SIDE = 64;

// The sheet the input describes, every byte of its rows set.
PixmapRef MakeSheet(const uint8_t* data, size_t size)
{
  const int32_t width = data[0] % (MAX_SIDE + 1);
  const int32_t height = data[1] % (MAX_SIDE + 1);
  const auto format = static_cast<PixelFormat>(data[2] % FORMAT_RGBA8888 + 1);
  const int32_t align = data[3] % 16 + 1;
  PixmapRef sheet = Pixmap::Create(width, height, format, align);
  fuzz::Require(sheet != nullptr);
  size_t next = HEADER_BYTES;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = sheet->PixelPtr(0, y);
    for (int64_t i = 0; i < sheet->RowBytes(); ++i)
      row[i] = next < size ? data[next++] : 0;
  }
  return sheet;
}

// The box of every pixel that differs from colour, as Trim must find it.
struct Box {
  int32_t x0, y0, x1, y1; // inclusive; x0 > x1 when there is none
};

// The cutting mode from the high bits of the alignment byte.
CutOptions CutMode(uint8_t byte)
{
  CutOptions options;
  options.exact = byte & 0x10;
  options.eightConnected = byte & 0x20;
  options.merge = (byte >> 6) - 1;
  return options;
}

// Every content pixel of the sheet comes out in exactly one sprite, where
// it lay: a sprite's pixel is either the background or the sheet's own.
void CheckPixelsAreTheSheets(uint32_t colour, const Pixmap& sheet, const std::vector<Sprite>& sprites)
{
  auto at = [&](int32_t x, int32_t y) { return static_cast<size_t>(y) * static_cast<size_t>(sheet.width) + static_cast<size_t>(x); };
  std::vector<bool> taken(at(0, sheet.height), false);
  for (const Sprite& sprite : sprites) {
    fuzz::Require(sprite.x >= 0 && sprite.y >= 0 && sprite.x + sprite.w <= sheet.width &&
                  sprite.y + sprite.h <= sheet.height);
    for (int32_t y = 0; y < sprite.h; ++y)
      for (int32_t x = 0; x < sprite.w; ++x) {
        const uint32_t pixel = sprite.pixels->ReadPixel(x, y);
        if (pixel == colour)
          continue;
        fuzz::Require(pixel == sheet.ReadPixel(sprite.x + x, sprite.y + y));
        fuzz::Require(!taken[at(sprite.x + x, sprite.y + y)]);
        taken[at(sprite.x + x, sprite.y + y)] = true;
      }
  }
  for (int32_t y = 0; y < sheet.height; ++y)
    for (int32_t x = 0; x < sheet.width; ++x)
      fuzz::Require(taken[at(x, y)] == (sheet.ReadPixel(x, y) != colour));
}

Box ContentBox(uint32_t colour, const Pixmap& pixmap)
{
  Box box{pixmap.width, pixmap.height, -1, -1};
  for (int32_t y = 0; y < pixmap.height; ++y)
    for (int32_t x = 0; x < pixmap.width; ++x)
      if (pixmap.ReadPixel(x, y) != colour) {
        box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
        box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
      }
  return box;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::SilenceStandardOutput();
  if (size < HEADER_BYTES)
    return 0;
  const uint32_t colour = data[4] | (uint32_t{data[5]} << 8) | (uint32_t{data[6]} << 16) | (uint32_t{data[7]} << 24);
  PixmapRef sheet = MakeSheet(data, size);
  const int32_t width = sheet->width, height = sheet->height;
  const bool uniform = IsUniform(colour, *sheet);
  // The cut works on RGBA, so content is what differs from the colour there.
  const PixmapRef original = sheet->format == FORMAT_RGBA8888 ? sheet->Copy() : sheet->Convert(FORMAT_RGBA8888);
  fuzz::Require(original != nullptr);

  // The sheet is consumed: erased in place when it is RGBA already.
  std::vector<Sprite> sprites = CutSprites(colour, std::move(sheet), CutMode(data[3]));
  fuzz::Require(sprites.empty() == uniform);
  CheckPixelsAreTheSheets(colour, *original, sprites);
  // A grid found on the sheet (--grid auto) has a first cell on it, or
  // counts cells of a pixel or more.
  const CutOptions mode = CutMode(data[3]);
  GridOptions grid;
  if (DetectGrid(*original, ContentRule(colour, mode.alphaThreshold, mode.tolerance), grid)) {
    if (grid.columns > 0)
      fuzz::Require(grid.cellWidth == 0 && grid.rows >= 1 && grid.columns <= width && grid.rows <= height &&
                    grid.offsetX == 0 && grid.offsetY == 0 && grid.gapX == 0 && grid.gapY == 0);
    else
      fuzz::Require(grid.cellWidth >= 1 && grid.cellHeight >= 1 && grid.offsetX >= 0 && grid.offsetY >= 0 &&
                    grid.offsetX + grid.cellWidth <= width && grid.offsetY + grid.cellHeight <= height &&
                    grid.gapX >= 0 && grid.gapY >= 0);
  }
  int64_t stripWidth = 0;
  int32_t stripHeight = 0;
  for (const Sprite& sprite : sprites) {
    // Every sprite holds the content pixel its fill started from.
    fuzz::Require(sprite.w >= 1 && sprite.w <= width && sprite.h >= 1 && sprite.h <= height);
    fuzz::Require(sprite.pixels->width == sprite.w && sprite.pixels->height == sprite.h);
    fuzz::Require(sprite.pixels->format == FORMAT_RGBA8888);
    fuzz::Require(!IsUniform(colour, *sprite.pixels));
    stripWidth += sprite.w + 1;
    stripHeight = std::max(stripHeight, sprite.h);
  }
  if (sprites.empty())
    return 0;

  // The strip has no gap after its last sprite, so it needs no trim: its
  // content's box is the whole of it.
  const Layout layout = LayOut(SizesOf(sprites), {});
  const PageSize page = layout.pages.at(0);
  fuzz::Require(layout.pages.size() == 1 && page.width == stripWidth - 1 && page.height == stripHeight);
  const PixmapRef strip = ComposeResult(layout, 0, sprites, colour);
  fuzz::Require(strip->width == page.width && strip->height == page.height);
  fuzz::CheckPixmap(*strip);
  const Box box = ContentBox(colour, *strip);
  fuzz::Require(box.x0 == 0 && box.y0 == 0 && box.x1 == strip->width - 1 && box.y1 == strip->height - 1);
  fuzz::Require(ContentRect(colour, *strip) == PixelRect{0, 0, strip->width, strip->height});
  for (size_t i = 0; i < sprites.size(); ++i) {
    const PixelRect& f = layout.frames[i];
    fuzz::Require(!sprites[i].pixels && f.w == sprites[i].w && f.h == sprites[i].h && f.y == 0);
  }
  return 0;
}
