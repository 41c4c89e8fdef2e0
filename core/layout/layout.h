#pragma once
// Laying sprites out in the result: a pure function from the sprites' sizes
// to each sprite's place, its page and the pages' sizes. No pixels are
// touched, so every layout can be checked on sizes alone.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/layout/result_limit.h"
#include "core/sprite.h"
#include "image/refusal.h"

struct SpriteSize {
  int32_t w = 0;
  int32_t h = 0;
};

enum class LayoutKind { Strip, Rows, Packed };

struct LayoutOptions {
  // Strip: background columns between neighbours. Rows and packed: pixels
  // between sprites across and down, none at the page's edges.
  int32_t gap = 1;
  LayoutKind kind = LayoutKind::Strip;
  // Largest page; 0: no limit. Sprites that do not fit one page go on to
  // further pages.
  int32_t maxWidth = 0;
  int32_t maxHeight = 0;
  // Every page side a power of two.
  bool pot = false;
  // Each sprite's edge pixels repeated this many times around it; the frames
  // stay on the sprites themselves.
  int32_t extrude = 0;
  // Packed: a sprite may lie turned a quarter when that packs tighter.
  bool rotate = false;
};

struct PageSize {
  int32_t width = 0;
  int32_t height = 0;
};

struct Layout {
  std::vector<PageSize> pages;
  // Each sprite's rectangle in its page, and its page, in the order the
  // sizes were given.
  std::vector<PixelRect> frames;
  std::vector<int32_t> page;
  // With rotate: 1 where the sprite lies turned a quarter (its frame then
  // has the sprite's width and height swapped); otherwise empty.
  std::vector<uint8_t> rotated;
  // Edge pixels repeated around every frame (inside its page).
  int32_t extrude = 0;
  // With shared places: for each sprite, the sprite whose pixels fill its
  // rectangle, itself or an earlier one it shares page and rectangle with.
  // Empty: every sprite has a place of its own.
  std::vector<size_t> drawn;
};

// A sprite larger than a page: the sheet cannot be laid out.
class LayoutTooSmall : public SheetRefusal {
public:
  using SheetRefusal::SheetRefusal;
};

// Lays the sizes out as options say: grows every box by the extrusion, asks
// the chosen layout for places, and rounds pages up to powers of two when
// asked. Throws LayoutTooSmall when a sprite is larger than the page, and
// ResultTooLarge when a page would be larger than a pixmap can be, or the
// pages would pass limits (their pixels together, padding, extrusion and
// power-of-two sides included, or their number), so nothing is composed
// that the limits do not allow.
Layout LayOut(const std::vector<SpriteSize>& sizes, const LayoutOptions& options, const ResultLimits& limits = {});

// LayOut for the sprites that are their own original (original[i] == i)
// alone; every other sprite gets its original's page and rectangle, and
// drawn says whose pixels fill it.
Layout LayOutShared(const std::vector<SpriteSize>& sizes, const std::vector<size_t>& original,
                    const LayoutOptions& options, const ResultLimits& limits = {});

// The layouts by name, for the options: "strip", "rows", "packed".
std::optional<LayoutKind> LayoutKindNamed(const std::string& name);
std::string LayoutNames(); // "strip, rows or packed"

// One row, tallest first (equal heights keep their order), top-aligned,
// gap columns between neighbours and none after the last; a new page when
// the next sprite would pass the width limit.
Layout LayOutStrip(const std::vector<SpriteSize>& sizes, const LayoutOptions& options);

// Shelves, tallest first: left to right, a new row when the next sprite
// would pass the width limit (without one, a width near the square root of
// the sprites' area), a new page when the next row would pass the height
// limit.
Layout LayOutRows(const std::vector<SpriteSize>& sizes, const LayoutOptions& options);

// A skyline packer: each sprite, tallest first, goes where its top edge
// ends lowest. Without a width limit a few widths near the square root of
// the sprites' area are tried, in height and in area order, and the
// layout with the fewest pages and least area wins, the rows layout among
// the candidates. A try that would need more than pageLimit pages is no
// candidate.
Layout LayOutPacked(const std::vector<SpriteSize>& sizes, const LayoutOptions& options,
                    int64_t pageLimit = MAX_PAGES);

// The sprites on each page, in the order the sizes were given.
std::vector<std::vector<size_t>> SpritesByPage(const Layout& layout);

// The sizes of sprites, in their order.
std::vector<SpriteSize> SizesOf(const std::vector<Sprite>& sprites);

// Shared by the layouts: the order tallest first (stable), a width near
// the square root of the boxes' area with gap, never narrower than the
// widest box, and a page side or a place in a page as a pixmap takes it
// (ResultTooLarge when side is larger than a pixmap's side can be).
std::vector<size_t> TallestFirst(const std::vector<SpriteSize>& sizes);
int64_t NearSquareWidth(const std::vector<SpriteSize>& sizes, int32_t gap);
int32_t PageSide(int64_t side);
