// The layouts on sizes alone: random sprite sets under every layout and
// option, and a few exact cases.

#include <gtest/gtest.h>

#include <random>

#include "core/layout/layout.h"

namespace {

// A frame with its extrusion, and with the gap the layout keeps after it.
PixelRect Grown(const PixelRect& f, int32_t by, int32_t right)
{
  // The gap goes to the right and below only, the extrusion on all four sides: a 3 x 5 frame at
  // (5, 0) with by 1 and right 2 becomes 7 x 9 at (4, -1).
  return {f.x - by, f.y - by, f.w + 2 * by + right, f.h + 2 * by + right};
}

bool Overlap(const PixelRect& a, const PixelRect& b)
{
  // Sides are half-open, so boxes that only touch do not overlap: one ending at x 4 and one
  // starting there are apart.
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool IsPowerOfTwo(int32_t n)
{
  // n & (n - 1) clears the lowest set bit, which leaves 0 only when there was just one: 8 & 7 is
  // 0, 6 & 5 is 4. Zero would pass that test too, so it is ruled out first.
  return n > 0 && (n & (n - 1)) == 0;
}

// Checks a layout against the rules of its options. sizes must hold the sides as placed, so a
// caller that allows turning swaps them first. The ASSERTs guard the indexing below them; they
// leave only this function, not the calling test.
void CheckLayout(const std::vector<SpriteSize>& sizes, const LayoutOptions& o, const Layout& layout)
{
  ASSERT_EQ(layout.frames.size(), sizes.size());
  ASSERT_EQ(layout.page.size(), sizes.size());
  EXPECT_EQ(layout.extrude, o.extrude);
  std::vector<bool> used(layout.pages.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    const PixelRect& f = layout.frames[i];
    EXPECT_EQ(f.w, sizes[i].w);
    EXPECT_EQ(f.h, sizes[i].h);
    ASSERT_GE(layout.page[i], 0);
    ASSERT_LT(static_cast<size_t>(layout.page[i]), layout.pages.size());
    used[static_cast<size_t>(layout.page[i])] = true;
    const PageSize page = layout.pages[static_cast<size_t>(layout.page[i])];
    // The extruded border must lie in the page, but the gap need not: it only separates neighbours
    // and may hang over the right or bottom edge.
    const PixelRect outer = Grown(f, o.extrude, 0);
    EXPECT_TRUE(outer.x >= 0 && outer.y >= 0 && outer.x + outer.w <= page.width && outer.y + outer.h <= page.height)
        << "sprite " << i;
  }
  for (size_t p = 0; p < layout.pages.size(); ++p) {
    const PageSize page = layout.pages[p];
    EXPECT_TRUE(used[p]) << "empty page " << p;
    EXPECT_TRUE(o.maxWidth == 0 || page.width <= o.maxWidth) << page.width;
    EXPECT_TRUE(o.maxHeight == 0 || page.height <= o.maxHeight) << page.height;
    EXPECT_TRUE(!o.pot || (IsPowerOfTwo(page.width) && IsPowerOfTwo(page.height)));
  }
  // The gap keeps boxes apart across and down (the strip: across only, as
  // every box starts on row 0).
  for (size_t i = 0; i < sizes.size(); ++i)
    for (size_t j = i + 1; j < sizes.size(); ++j) {
      // Both orders are tried because the gap is on one side only. With gap 2, a box ending at x 4
      // and another starting at 5 clash only when the left one is grown; growing the right one
      // alone would miss it.
      const bool apart =
          layout.page[i] != layout.page[j] ||
          (!Overlap(Grown(layout.frames[i], o.extrude, o.gap), Grown(layout.frames[j], o.extrude, 0)) &&
           !Overlap(Grown(layout.frames[j], o.extrude, o.gap), Grown(layout.frames[i], o.extrude, 0)));
      EXPECT_TRUE(apart) << "sprites " << i << " and " << j;
    }
}

TEST(Layout, RandomSpriteSetsKeepEveryRuleUnderEveryOption)
{
  // A fixed seed gives the same sets on each run, so the round named in a failure can be repeated.
  std::mt19937 random(4242);
  for (int round = 0; round < 300; ++round) {
    LayoutOptions o;
    o.kind = static_cast<LayoutKind>(round % 3);
    o.gap = static_cast<int32_t>(random() % 4);
    o.extrude = static_cast<int32_t>(random() % 3);
    o.pot = random() % 3 == 0;
    const auto limits = random() % 3; // none, a width, a page
    std::vector<SpriteSize> sizes(1 + random() % 60);
    int32_t widest = 0, tallest = 0;
    for (SpriteSize& s : sizes) {
      s = {static_cast<int32_t>(1 + random() % 30), static_cast<int32_t>(1 + random() % 30)};
      // The limits below start from the largest sprite with its extrusion, so that no round is
      // refused for a sprite that cannot fit.
      widest = std::max(widest, s.w + 2 * o.extrude);
      tallest = std::max(tallest, s.h + 2 * o.extrude);
    }
    // With pot a limit of, say, 34 would allow only a side of 32. 64 is a power of two already and
    // holds the largest possible sprite, 30 + 2 * 2 = 34.
    if (limits > 0)
      o.maxWidth = o.pot ? 64 : widest + static_cast<int32_t>(random() % 80);
    if (limits > 1)
      o.maxHeight = o.pot ? 64 : tallest + static_cast<int32_t>(random() % 80);
    SCOPED_TRACE("round " + std::to_string(round));
    CheckLayout(sizes, o, LayOut(sizes, o));
  }
}

// Sprites that fill many pages of a size limit (more than the skyline is
// tried on): every page keeps its free space, so the pages come close to
// the bound the sprites' area sets, with gaps, extrusion and turning.
TEST(Layout, PackedPagesComeCloseToTheAreaBound)
{
  std::mt19937 random(4096);
  for (const bool thin : {false, true})
    for (const bool rotate : {false, true}) {
      LayoutOptions o{1, LayoutKind::Packed, 128, 128};
      o.extrude = rotate ? 1 : 0;
      o.rotate = rotate;
      std::vector<SpriteSize> sizes(5000);
      double area = 0;
      for (SpriteSize& s : sizes) {
        // Thin sprites are 2 to 6 by 8 to 47, half of them or so lying on their side; the uniform
        // ones are 2 to 21 wide and at most 8 taller than wide.
        const auto a = static_cast<int32_t>(2 + random() % (thin ? 5 : 20)), b = static_cast<int32_t>(8 + random() % 40);
        s = thin && random() % 2 ? SpriteSize{b, a} : SpriteSize{a, thin ? b : a + b % 9};
        area += static_cast<double>(s.w + o.gap + 2 * o.extrude) * (s.h + o.gap + 2 * o.extrude);
      }
      SCOPED_TRACE(std::string(thin ? "thin" : "uniform") + (rotate ? ", turned" : ""));
      const Layout layout = LayOut(sizes, o);
      // A turned sprite's frame has its sides swapped.
      std::vector<SpriteSize> placed = sizes;
      // rotated is read only when turning was asked for. The swap leaves the area summed above
      // unchanged, as gap and extrusion add the same to both sides.
      for (size_t i = 0; rotate && i < placed.size(); ++i)
        if (layout.rotated.at(i))
          std::swap(placed[i].w, placed[i].h);
      CheckLayout(placed, o, layout);
      // The last sprite's gap may hang over the edge, so a 128 page with gap 1 offers 129 x 129 to
      // sprites counted with their gaps. The bound allows 4% waste, and one more page for the
      // remainder.
      EXPECT_LE(static_cast<double>(layout.pages.size()), 1.04 * area / (129.0 * 129.0) + 1);
    }
}

TEST(Layout, PackedFillsAtLeastAsWellAsRows)
{
  std::mt19937 random(77);
  for (int round = 0; round < 20; ++round) {
    std::vector<SpriteSize> sizes(20 + random() % 300);
    for (SpriteSize& s : sizes)
      s = {static_cast<int32_t>(2 + random() % 40), static_cast<int32_t>(2 + random() % 40)};
    auto area = [&](LayoutKind kind) {
      const PageSize p = LayOut(sizes, {0, kind}).pages.at(0);
      // The product is taken in 64 bits, as two 32-bit sides can overflow 32.
      return int64_t{p.width} * p.height;
    };
    EXPECT_LE(area(LayoutKind::Packed), area(LayoutKind::Rows));
  }
}

// Turned sprites take their turned size: no two overlap, each lies in its
// page, and turning never costs page area.
TEST(Layout, PackedWithRotateKeepsSpritesApartAndNeverGrows)
{
  struct Case {
    size_t count;
    int32_t shortest, longest;
  } cases[] = {{1, 5, 40}, {7, 1, 90}, {30, 2, 64}, {120, 1, 24}, {300, 2, 12}};
  std::mt19937 random(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " sprites");
    std::vector<SpriteSize> sizes(c.count);
    for (SpriteSize& s : sizes) {
      // Both ends are included: 5 to 40 draws from 36 values. The braces below evaluate left to
      // right, so the width takes the first draw on every compiler.
      const auto side = [&] { return c.shortest + static_cast<int32_t>(random() % (c.longest - c.shortest + 1)); };
      s = {side(), side()};
    }
    const LayoutOptions upright{0, LayoutKind::Packed};
    LayoutOptions turning = upright;
    turning.rotate = true;
    const Layout layout = LayOut(sizes, turning);
    ASSERT_EQ(layout.rotated.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      const PixelRect& f = layout.frames[i];
      const bool turned = layout.rotated[i] != 0;
      EXPECT_EQ(f.w, turned ? sizes[i].h : sizes[i].w) << "sprite " << i;
      EXPECT_EQ(f.h, turned ? sizes[i].w : sizes[i].h) << "sprite " << i;
      const PageSize page = layout.pages.at(static_cast<size_t>(layout.page[i]));
      EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.x + f.w <= page.width && f.y + f.h <= page.height) << "sprite " << i;
      // Comparing with earlier sprites only covers each pair once. Without gap or extrusion the
      // bare frames may touch, which Overlap permits.
      for (size_t j = 0; j < i; ++j)
        EXPECT_FALSE(layout.page[i] == layout.page[j] && Overlap(f, layout.frames[j])) << i << " and " << j;
    }
    auto area = [](const Layout& l) {
      int64_t sum = 0;
      for (const PageSize& p : l.pages)
        sum += int64_t{p.width} * p.height;
      return sum;
    };
    // The same sizes are laid out again without turning, and the areas summed over all pages are
    // compared.
    EXPECT_LE(area(layout), area(LayOut(sizes, upright)));
  }
}

// frames and page follow the order of sizes, not the order of placement.
struct ExactCase {
  const char* what;
  LayoutOptions options;
  std::vector<SpriteSize> sizes;
  std::vector<PageSize> pages;
  std::vector<PixelRect> frames;
  std::vector<int32_t> page;
};

TEST(Layout, ExactCases)
{
  // In the first strip the 4 x 9 sprite goes first, the 3 x 5 one starts at 4 + 1 = 5 and the 2 x
  // 5 one at 5 + 3 + 1 = 9, so the page is 11 wide. Limited to 8, the last one opens a second
  // page.
  const std::vector<SpriteSize> three = {{3, 5}, {4, 9}, {2, 5}};
  const std::vector<ExactCase> cases = {
      {"the strip, tallest first", {}, three, {{11, 9}}, {{5, 0, 3, 5}, {0, 0, 4, 9}, {9, 0, 2, 5}}, {0, 0, 0}},
      {"the strip in pages", {1, LayoutKind::Strip, 8}, three, {{8, 9}, {2, 5}},
       {{5, 0, 3, 5}, {0, 0, 4, 9}, {0, 0, 2, 5}}, {0, 0, 1}},
      {"rows with a gap", {2, LayoutKind::Rows, 9}, three, {{9, 16}},
       {{6, 0, 3, 5}, {0, 0, 4, 9}, {0, 11, 2, 5}}, {0, 0, 0}},
      {"rows in pages", {2, LayoutKind::Rows, 9, 12}, three, {{9, 9}, {2, 5}},
       {{6, 0, 3, 5}, {0, 0, 4, 9}, {0, 0, 2, 5}}, {0, 0, 1}},
      {"rows extruded, as powers of two", {0, LayoutKind::Rows, 0, 0, true, 1}, {{2, 2}, {1, 1}}, {{4, 8}},
       {{1, 1, 2, 2}, {1, 5, 1, 1}}, {0, 0}},
      {"packed into the hole beside the tall one", {0, LayoutKind::Packed, 6, 6}, {{4, 6}, {2, 3}, {2, 3}},
       {{6, 6}}, {{0, 0, 4, 6}, {4, 0, 2, 3}, {4, 3, 2, 3}}, {0, 0, 0}},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Layout layout = LayOut(c.sizes, c.options);
    // Stops the case here on a wrong page count, since the loop indexes layout.pages by the
    // expected count.
    ASSERT_EQ(layout.pages.size(), c.pages.size());
    for (size_t p = 0; p < c.pages.size(); ++p)
      EXPECT_TRUE(layout.pages[p].width == c.pages[p].width && layout.pages[p].height == c.pages[p].height) << p;
    EXPECT_EQ(layout.frames, c.frames);
    EXPECT_EQ(layout.page, c.page);
  }
}

TEST(Layout, ASpriteLargerThanThePageIsRefused)
{
  // Each case fails for one reason: a side of 9 over a limit of 8, then extrusion alone, as 4 x 4
  // itself fits, then rounding the page height down, as 4 x 5 fits 8 x 7.
  for (LayoutKind kind : {LayoutKind::Strip, LayoutKind::Rows, LayoutKind::Packed}) {
    EXPECT_THROW(LayOut({{4, 4}, {9, 2}}, {0, kind, 8}), LayoutTooSmall);
    EXPECT_THROW(LayOut({{4, 4}}, {0, kind, 8, 8, false, 3}), LayoutTooSmall); // 10 x 10 with extrusion
    EXPECT_THROW(LayOut({{4, 5}}, {0, kind, 8, 7, true}), LayoutTooSmall);     // pages of 8 x 4
  }
}

// A page side past what a pixmap takes is refused as a result too large,
// across, down, with extrusion and when rounded up to a power of two.
TEST(Layout, APageTooLargeForAPixmapIsRefused)
{
  // Every case lands exactly one past the limit, at 2147483648: the first three by adding 1, the
  // extruded one as MOST - 1 + 2, the last by rounding 2^30 + 1 up to 2^31. Hence reached has 64
  // bits.
  constexpr int32_t MOST = INT32_MAX;
  struct Case {
    const char* what;
    std::vector<SpriteSize> sizes;
    LayoutOptions options;
    int64_t reached;
  } cases[] = {
    {"strip, across", {{MOST, 1}, {1, 1}}, {0, LayoutKind::Strip}, int64_t{MOST} + 1},
    {"rows, down", {{1, MOST}, {1, 1}}, {0, LayoutKind::Rows, 1}, int64_t{MOST} + 1},
    {"packed, down", {{1, MOST}, {1, 1}}, {0, LayoutKind::Packed, 1}, int64_t{MOST} + 1},
    {"extruded", {{1, MOST - 1}}, {0, LayoutKind::Rows, 0, 0, false, 1}, int64_t{MOST} + 1},
    {"power of two", {{(1 << 30) + 1, 1}}, {0, LayoutKind::Packed, 0, 0, true}, int64_t{1} << 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stays empty when nothing is thrown, so a missing refusal fails the comparison; an exception
    // of another type fails the test by escaping.
    std::string message;
    try {
      LayOut(c.sizes, c.options);
    } catch (const ResultTooLarge& refusal) {
      message = refusal.what();
    }
    EXPECT_EQ(message, "a page side would reach " + std::to_string(c.reached) +
                           " pixels, more than the 2147483647 this tool makes");
  }
}

TEST(Layout, TheRefusalSaysExtrusionOnlyWhenThereIsSome)
{
  // Sprites are numbered from 0, so "sprite 1" is the 26 x 55 one. In the second case it would fit
  // 30 x 60 by itself; 3 pixels on each side make it 32 x 61.
  struct Case {
    LayoutOptions options;
    const char* message;
  } cases[] = {
      {{0, LayoutKind::Strip, 16, 16}, "sprite 1 (26 x 55) is larger than a page of 16 x 16"},
      {{0, LayoutKind::Packed, 30, 60, false, 3}, "sprite 1 (32 x 61 with extrusion) is larger than a page of 30 x 60"},
  };
  for (const Case& c : cases) {
    std::string message;
    try {
      LayOut({{4, 4}, {26, 55}}, c.options);
    } catch (const LayoutTooSmall& refusal) {
      message = refusal.what();
    }
    EXPECT_EQ(message, c.message);
  }
}

} // namespace
