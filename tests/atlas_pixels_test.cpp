// The pixel steps of atlases on their own: bleeding against a brute-force
// nearest-pixel model, premultiplying, finding repeated sprites and laying
// them out once, and indexing colours for palette PNGs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/frames/bleed.h"
#include "core/compose/compose.h"
#include "core/frames/duplicates.h"
#include "core/layout/layout.h"
#include "core/frames/premultiply.h"
#include "image/png_palette.h"
#include "tests/colliding_cells.h"

namespace {

PixmapRef RgbaPixmap(int32_t w, int32_t h, const std::vector<uint32_t>& argb)
{
  PixmapRef p = Pixmap::Create(w, h, FORMAT_RGBA8888);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      p->WritePixel(x, y, argb[static_cast<size_t>(y) * w + x]);
  return p;
}

// The rule written out: for a transparent pixel, every visible pixel in
// reading order, the first at the least squared distance.
std::vector<uint32_t> BruteBleed(int32_t w, int32_t h, const std::vector<uint32_t>& argb)
{
  std::vector<uint32_t> out = argb;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (argb[static_cast<size_t>(y) * w + x] >> 24)
        continue;
      int64_t best = -1;
      uint32_t colour = 0;
      for (int32_t v = 0; v < h; ++v)
        for (int32_t u = 0; u < w; ++u) {
          const uint32_t c = argb[static_cast<size_t>(v) * w + u];
          const int64_t d = int64_t{u - x} * (u - x) + int64_t{v - y} * (v - y);
          if ((c >> 24) && (best < 0 || d < best))
            best = d, colour = c & 0xFFFFFF;
        }
      if (best >= 0)
        out[static_cast<size_t>(y) * w + x] = colour;
    }
  return out;
}

std::vector<uint32_t> Pixels(const Pixmap& p)
{
  std::vector<uint32_t> argb;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x)
      argb.push_back(p.ReadPixel(x, y));
  return argb;
}

TEST(Bleed, EveryTransparentPixelTakesItsNearestVisiblePixelsColour)
{
  std::mt19937 random(26);
  // Sparse and dense sprites, single rows and columns, and few colours so
  // that equal distances come up often.
  for (int trial = 0; trial < 400; ++trial) {
    const int32_t w = 1 + static_cast<int32_t>(random() % 17), h = 1 + static_cast<int32_t>(random() % 17);
    const uint32_t visibleOneIn = 1 + random() % 12;
    std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
    for (uint32_t& c : argb)
      c = random() % visibleOneIn == 0 ? (1 + random() % 255) << 24 | (random() % 6) * 0x203040
                                       : (random() % 4) * 0x111111;
    const PixmapRef p = RgbaPixmap(w, h, argb);
    BleedTransparent(*p);
    ASSERT_EQ(Pixels(*p), BruteBleed(w, h, argb)) << "trial " << trial << ", " << w << " x " << h;
  }
}

TEST(Bleed, ExactCasesAndTies)
{
  const uint32_t R = 0xFFFF0000, G = 0x8000FF00, _ = 0x00000000;
  struct Case {
    int32_t w, h;
    std::vector<uint32_t> in, out;
  };
  const Case cases[] = {
      // Equally far above and below: the upper one.
      {1, 3, {G, _, R}, {G, 0x0000FF00, R}},
      // Equally far left and right: the left one.
      {3, 1, {R, _, G}, {R, 0x00FF0000, G}},
      // A diagonal neighbour (squared distance 2) loses to an adjacent one
      // (1) and beats one two pixels along the row (4).
      {3, 2, {_, _, R, G, _, _}, {0x0000FF00, 0x00FF0000, R, G, 0x0000FF00, 0x00FF0000}},
      // Nothing visible: left alone.
      {2, 1, {0x00123456, _}, {0x00123456, _}},
  };
  for (const Case& c : cases) {
    const PixmapRef p = RgbaPixmap(c.w, c.h, c.in);
    BleedTransparent(*p);
    EXPECT_EQ(Pixels(*p), c.out);
  }
}

TEST(Premultiply, ChannelsRoundToNearest)
{
  const PixmapRef p = RgbaPixmap(4, 1, {0x80FF8001, 0x00FFFFFF, 0xFF123456, 0x01FF7F80});
  Premultiply(*p);
  // 255 * 128 / 255 = 128, 128 * 128 / 255 = 64.25, 1 * 128 / 255 = 0.502;
  // alpha 1: 255 / 255 = 1, 127 / 255 = 0.498, 128 / 255 = 0.502.
  EXPECT_EQ(Pixels(*p), (std::vector<uint32_t>{0x80804001, 0x00000000, 0xFF123456, 0x01010001}));
  EXPECT_EQ(PremultipliedArgb(0x80FF8001), 0x80804001u);
}

TEST(Duplicates, EachSpriteNamesTheFirstWithItsPixels)
{
  const uint32_t A = 0xFF102030, B = 0xFF405060;
  std::vector<Sprite> sprites;
  for (const auto& [w, pixels] : std::vector<std::pair<int32_t, std::vector<uint32_t>>>{
           {2, {A, B}},    // 0
           {1, {A, B}},    // 1: same pixels, another size
           {2, {A, B}},    // 2: as 0
           {2, {B, A}},    // 3
           {1, {A, B}},    // 4: as 1
           {2, {A, B}}}) { // 5: as 0
    sprites.push_back(Sprite::Create(RgbaPixmap(w, 2 / w, pixels)));
  }
  // Windows into one pixmap compare by their pixels, not their memory.
  const PixmapRef wide = RgbaPixmap(4, 1, {A, B, A, B});
  sprites.push_back(Sprite::Create(wide->Window(2, 0, 2, 1))); // 6: as 0
  const std::vector<size_t> original = FindDuplicates(sprites);
  EXPECT_EQ(original, (std::vector<size_t>{0, 1, 0, 3, 1, 0, 0}));
  EXPECT_EQ(CountShared(original), 4u);
}

// Pictures made to share one hash, a third of them repeats: each still
// names its first, as comparing it with every earlier sprite would.
TEST(Duplicates, PicturesSharingAHashStillFindTheirFirsts)
{
  std::mt19937 random(7);
  std::vector<uint64_t> picture;
  std::vector<Sprite> sprites;
  for (uint64_t i = 0; i < 300; ++i) {
    picture.push_back(i > 0 && random() % 3 == 0 ? picture[random() % i] : i);
    const std::array<uint32_t, 4> cell = test::CollidingCell(picture.back());
    sprites.push_back(Sprite::Create(RgbaPixmap(4, 1, {cell.begin(), cell.end()})));
  }
  std::vector<size_t> expected(picture.size());
  for (size_t i = 0; i < picture.size(); ++i)
    expected[i] = static_cast<size_t>(std::find(picture.begin(), picture.end(), picture[i]) - picture.begin());
  EXPECT_EQ(FindDuplicates(sprites), expected);
}

TEST(Duplicates, RepeatsShareTheirOriginalsPlaceAndAreNotDrawnTwice)
{
  const std::vector<SpriteSize> sizes = {{3, 2}, {2, 2}, {3, 2}, {2, 2}};
  const std::vector<size_t> original = {0, 1, 0, 1};
  LayoutOptions options;
  options.gap = 1;
  const Layout layout = LayOutShared(sizes, original, options);
  // The strip of the two distinct sprites alone.
  ASSERT_EQ(layout.pages.size(), 1u);
  EXPECT_EQ(layout.pages[0].width, 6);
  EXPECT_EQ(layout.frames[0], (PixelRect{0, 0, 3, 2}));
  EXPECT_EQ(layout.frames[1], (PixelRect{4, 0, 2, 2}));
  EXPECT_EQ(layout.frames[2], layout.frames[0]);
  EXPECT_EQ(layout.frames[3], layout.frames[1]);

  std::vector<Sprite> sprites;
  for (uint32_t c : {0xFF0000FFu, 0xFF00FF00u, 0xFF0000FFu, 0xFF00FF00u})
    sprites.push_back(Sprite::Create(RgbaPixmap(sizes[sprites.size()].w, 2, std::vector<uint32_t>(6, c))));
  const PixmapRef page = ComposeResult(layout, 0, sprites, 0xFFFFFFFF);
  EXPECT_EQ(Pixels(*page), (std::vector<uint32_t>{0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFFFFFFFF, 0xFF00FF00,
                                                  0xFF00FF00, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFFFFFFFF,
                                                  0xFF00FF00, 0xFF00FF00}));
  for (const Sprite& s : sprites)
    EXPECT_FALSE(s.pixels);
}

uint32_t Word(uint32_t argb)
{
  return RgbaWord(argb);
}

TEST(PngPalette, TranslucentColoursFirstInOrderOfAppearance)
{
  const uint32_t A = 0xFF102030, T = 0x80405060, C = 0x00000000, D = 0xFFFFFFFF;
  const PixmapRef p = RgbaPixmap(3, 2, {A, T, A, D, C, T});
  const auto indexed = IndexColours(*p);
  ASSERT_TRUE(indexed);
  EXPECT_EQ(indexed->palette, (std::vector<uint32_t>{Word(T), Word(C), Word(A), Word(D)}));
  EXPECT_EQ(indexed->translucent, 2);
  std::vector<uint8_t> indexes;
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      indexes.push_back(*indexed->indexes->PixelPtr(x, y));
  EXPECT_EQ(indexes, (std::vector<uint8_t>{2, 0, 2, 3, 1, 0}));
}

TEST(PngPalette, MoreThan256ColoursHaveNoPalette)
{
  for (const int32_t colours : {256, 257}) {
    std::vector<uint32_t> argb;
    for (int32_t i = 0; i < colours; ++i)
      argb.push_back(0xFF000000 | (static_cast<uint32_t>(i) * 977));
    const PixmapRef p = RgbaPixmap(colours, 1, argb);
    EXPECT_EQ(IndexColours(*p).has_value(), colours == 256);
    std::vector<uint32_t> seen;
    EXPECT_EQ(AddColours(*p, seen), colours == 256);
  }
  // Colours seen before count against the limit.
  std::vector<uint32_t> seen = {Word(0xFF000001)};
  std::vector<uint32_t> argb;
  for (uint32_t i = 0; i < 256; ++i)
    argb.push_back(0xFF100000 + i);
  EXPECT_FALSE(AddColours(*RgbaPixmap(256, 1, argb), seen));
}

} // namespace
