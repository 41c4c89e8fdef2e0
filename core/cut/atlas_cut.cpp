/*
 * Cuts sprites at rectangles given by an atlas instead of searching the sheet for groups.
 * CutNamedRects brings the sheet to RGBA8888, has CheckRects go over the whole list, then takes
 * one rectangle at a time through Restore, the optional trim and the sink. The sheet is only read,
 * so rectangles that overlap each get their full pixels. PlannedAnimations passes frame numbers on
 * unchanged, which works because no rectangle is skipped or reordered.
 */
#include "core/cut/atlas_cut.h"

#include <cstring>

#include "core/cut/grid_cut.h"

namespace {

// The checks that come before any pixel is copied.
void CheckRects(const Pixmap& sheet, const std::vector<NamedRect>& rects, const ResultLimits& limits)
{
  if (static_cast<int64_t>(rects.size()) > limits.sprites)
    throw ResultTooLarge::Sprites(static_cast<int64_t>(rects.size()), limits.sprites);
  int64_t pixels = 0;
  for (const NamedRect& r : rects) {
    // Summed in 64 bits, so a large offset plus a size cannot wrap round and pass. A frame ending
    // exactly at the sheet's edge is accepted.
    if (int64_t{r.region.x} + r.region.w > sheet.width || int64_t{r.region.y} + r.region.h > sheet.height)
      throw SheetRefusal("the atlas's frame \"" + r.name.substr(0, 64) + "\" (" + std::to_string(r.region.w) + "x" +
                         std::to_string(r.region.h) + " at " + std::to_string(r.region.x) + "," +
                         std::to_string(r.region.y) + ") reaches past the sheet's " + std::to_string(sheet.width) +
                         "x" + std::to_string(sheet.height) + " pixels");
    // Source boxes are counted, not stored regions, since a small frame may be restored into a
    // much larger box.
    pixels += int64_t{r.source.w} * r.source.h;
    if (pixels > limits.pixels)
      throw ResultTooLarge::Pixels(pixels, limits.pixels);
  }
}

// The frame turned back and placed in its source box, the rest of it
// background.
PixmapRef Restore(const Pixmap& sheet, const NamedRect& r, uint32_t background, SpriteArena& arena)
{
  PixmapRef out = arena.Create(r.source.w, r.source.h);
  if (r.source.w != r.width() || r.source.h != r.height())
    for (int32_t y = 0; y < out->height; ++y)
      for (int32_t x = 0; x < out->width; ++x)
        std::memcpy(out->PixelPtr(x, y), &background, 4);
  const int32_t w = r.width(), h = r.height();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = out->PixelPtr(r.source.x, r.source.y + y);
    switch (r.turn) {
    case StoredTurn::None: std::memcpy(row, sheet.PixelPtr(r.region.x, r.region.y + y), static_cast<size_t>(w) * 4); break;
    // Stored clockwise: the sprite's row y is the stored column h - 1 - y,
    // read top to bottom.
    case StoredTurn::Clockwise:
      // For a 3 x 2 sprite, stored 2 wide and 3 tall, pixel (0, 0) comes from stored column 1, row
      // 0, and pixel (2, 1) from column 0, row 2.
      for (int32_t x = 0; x < w; ++x)
        std::memcpy(row + int64_t{x} * 4, sheet.PixelPtr(r.region.x + h - 1 - y, r.region.y + x), 4);
      break;
    // Stored counter-clockwise: row y is the stored column y, read bottom up.
    case StoredTurn::CounterClockwise:
      // With the same 3 x 2 sprite, pixel (0, 0) comes from stored column 0, row 2.
      for (int32_t x = 0; x < w; ++x)
        std::memcpy(row + int64_t{x} * 4, sheet.PixelPtr(r.region.x + y, r.region.y + w - 1 - x), 4);
      break;
    }
  }
  return out;
}

} // namespace

void CutNamedRects(uint32_t colour, const PixmapRef& original, const std::vector<NamedRect>& rects,
                   const CutOptions& options, bool trim, const SpriteSink& sink)
{
  const PixmapRef sheet = original->format == FORMAT_RGBA8888 ? original : original->Convert(FORMAT_RGBA8888);
  CheckRects(*sheet, rects, options.limits);
  const ContentRule rule(colour, options.alphaThreshold, options.tolerance);
  const uint32_t background = rule.background();
  SpriteArena frames;
  for (const NamedRect& r : rects) {
    // Where the source box lay in the sheet, had the frame not been moved.
    const PixelRect source{r.region.x - r.source.x, r.region.y - r.source.y, r.source.w, r.source.h};
    PixmapRef pixels = Restore(*sheet, r, background, frames);
    Sprite sprite;
    const PixelRect content = trim ? ContentBox(*pixels, rule, {0, 0, source.w, source.h}) : PixelRect{};
    // Without trim the content box is empty, so this fails and the frame stays whole. Content
    // filling the source box needs no second copy either.
    if (content.w > 0 && !(content.w == source.w && content.h == source.h)) {
      // The content box is relative to the source box: a source at (35, 8) with content at (5, 2)
      // puts the sprite at (40, 10).
      sprite = Sprite::Create(CopyRect(*pixels, content, frames), source.x + content.x, source.y + content.y);
      sprite.cell = source;
    } else {
      sprite = Sprite::Create(std::move(pixels), source.x, source.y);
    }
    sprite.name = r.name;
    sink(std::move(sprite), r.region);
  }
}

std::vector<PlannedAnimation> PlannedAnimations(const GivenAtlasPage& page)
{
  std::vector<PlannedAnimation> planned;
  for (const GivenAnimation& animation : page.animations)
    planned.push_back({animation.name, animation.frames, animation.direction});
  return planned;
}
