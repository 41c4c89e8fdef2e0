// --grid auto's detection on sheets drawn on known grids, on sheets that
// are no grid, and on the public corpus.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/background/background.h"
#include "core/cut/grid_detect.h"
#include "tests/grid_sheets.h"

namespace test {
namespace {

PixmapRef ToPixmap(const Image& image)
{
  PixmapRef pixmap = Pixmap::Create(image.width, image.height, FORMAT_RGBA8888);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint32_t word = RgbaWord(image.at(x, y));
      std::memcpy(pixmap->PixelPtr(x, y), &word, 4);
    }
  return pixmap;
}

// What the tool says of the sheet, cut with --background auto; doubt gets
// the words saying how sure it is.
std::string Detect(const Image& image, std::string* doubt = nullptr)
{
  const PixmapRef sheet = ToPixmap(image);
  const BackgroundChoice choice{BackgroundChoice::Rule::Border};
  const uint32_t colour = FindBackground(choice, *sheet);
  const CutOptions rule = ContentRuleFor(choice, colour, {});
  GridOptions grid;
  if (!DetectGrid(*sheet, ContentRule(colour, rule.alphaThreshold, rule.tolerance), grid, doubt))
    return "none";
  if (grid.columns > 0)
    return "count " + std::to_string(grid.columns) + "x" + std::to_string(grid.rows) + " +" +
           std::to_string(grid.offsetX) + "," + std::to_string(grid.offsetY) + " gap " + std::to_string(grid.gapX) +
           "," + std::to_string(grid.gapY);
  return std::to_string(grid.cellWidth) + "x" + std::to_string(grid.cellHeight) + " +" +
         std::to_string(grid.offsetX) + "," + std::to_string(grid.offsetY) + " gap " + std::to_string(grid.gapX) +
         "," + std::to_string(grid.gapY);
}

std::string Expected(const DrawnGrid& g)
{
  return std::to_string(g.cellW) + "x" + std::to_string(g.cellH) + " +" + std::to_string(g.offsetX) + "," +
         std::to_string(g.offsetY) + " gap " + std::to_string(g.gapX) + "," + std::to_string(g.gapY);
}

TEST(GridDetect, FindsTheGridAGeneratedSheetWasDrawnOn)
{
  // cell, offset, gap, columns x rows, what follows the last cell (nothing,
  // a gap, a margin like the offset).
  const DrawnGrid cases[] = {
      {8, 8, 0, 0, 0, 0, 16, 10, 0, 0},       // tiny touching tiles
      {16, 16, 0, 0, 1, 1, 12, 8, 1, 0},      // a 1-pixel gap, the last one kept across
      {16, 16, 1, 1, 1, 1, 10, 6, 1, 1},      // a 1-pixel frame and gap
      {32, 24, 2, 3, 2, 1, 8, 5, 2, 3},       // not square, offsets and gaps differ
      {48, 64, 0, 0, 4, 4, 6, 4, 0, 4},       // wider gaps
      {64, 64, 5, 5, 0, 0, 5, 4, 5, 5},       // an offset and no gap
      {100, 60, 0, 0, 0, 0, 6, 5, 0, 0},      // sizes that are no power of two
      {12, 20, 3, 0, 1, 0, 20, 3, 3, 0},
      {128, 32, 0, 0, 0, 0, 4, 6, 0, 0},
      {256, 256, 0, 0, 8, 8, 3, 2, 0, 0},     // large cells, few of them
      {24, 40, 0, 0, 2, 0, 9, 1, 0, 0},       // one row
      {40, 24, 0, 0, 0, 3, 1, 9, 0, 0},       // one column
  };
  for (const DrawnGrid& g : cases)
    for (const unsigned seed : {1u, 2u, 3u}) {
      const Image sheet = DrawGridSheet(g, seed);
      // A single row or column is one cell high (wide): the whole sheet.
      DrawnGrid expected = g;
      if (g.rows == 1)
        expected.cellH = sheet.height;
      if (g.columns == 1)
        expected.cellW = sheet.width;
      EXPECT_EQ(Detect(sheet), Expected(expected)) << Expected(g) << " " << g.columns << "x" << g.rows << " seed " << seed;
    }
}

// Objects drawn over several cells of a tile set, aligned to them: a tree
// three tiles high, a wall two tiles wide; every other cell holds one tile
// drawn to its edges or a sprite inside it.
Image DrawTallObjects(int cell, int columns, int rows, unsigned seed)
{
  Image sheet = DrawGridSheet({cell, cell, 0, 0, 0, 0, columns, rows, 0, 0}, seed);
  for (int column = 1; column < columns; column += 3)
    FillRect(sheet, column * cell, 0, cell, 3 * cell, 0xFF206020);
  FillRect(sheet, 0, (rows - 1) * cell, 2 * cell, cell, 0xFF505050);
  return sheet;
}

// The kinds of sheet people bring, each with the grid it was drawn on.
TEST(GridDetect, FindsTheGridsOfTouchingTilesFontsFewFramesAndPaddedSheets)
{
  const struct {
    const char* what;
    Image (*draw)(unsigned seed);
    const char* grid;
  } cases[] = {
      {"terrain tiles", [](unsigned seed) { return DrawTouchingTiles(64, 64, 8, 5, seed); }, "64x64 +0,0 gap 0,0"},
      {"platform tiles", [](unsigned seed) { return DrawTouchingTiles(70, 70, 6, 4, seed); }, "70x70 +0,0 gap 0,0"},
      {"cards", [](unsigned seed) { return DrawTouchingTiles(144, 210, 5, 3, seed); }, "144x210 +0,0 gap 0,0"},
      {"two rows of frames", [](unsigned seed) { return DrawTouchingTiles(96, 96, 6, 2, seed); }, "96x96 +0,0 gap 0,0"},
      {"grey font", [](unsigned seed) { return DrawFontSheet(16, 16, 16, 16, seed, 0xFF909090); }, "16x16 +0,0 gap 0,0"},
      {"bitmap font", [](unsigned seed) { return DrawFontSheet(8, 15, 16, 6, seed); }, "8x15 +0,0 gap 0,0"},
      {"2 x 2 flipbook", [](unsigned seed) { return DrawFrames(256, 256, 2, 2, seed); }, "256x256 +0,0 gap 0,0"},
      {"five frames", [](unsigned seed) { return DrawFrames(64, 64, 5, 1, seed); }, "64x64 +0,0 gap 0,0"},
      {"ten frames in a column", [](unsigned seed) { return DrawFrames(64, 64, 1, 10, seed); }, "64x64 +0,0 gap 0,0"},
      {"one-bit tiles", [](unsigned seed) { return DrawGridSheet({12, 12, 1, 1, 1, 1, 20, 10, 1, 1}, seed); },
       "12x12 +1,1 gap 1,1"},
      {"icons padded to 1024 x 512",
       [](unsigned seed) { return DrawGridSheet({50, 50, 0, 0, 0, 0, 20, 10, 24, 12}, seed); }, "50x50 +0,0 gap 0,0"},
      {"5 x 5 frames of 204.8", [](unsigned seed) { return DrawFrames(204.8, 204.8, 5, 5, seed, 1024, 1024); },
       "count 5x5 +0,0 gap 0,0"},
      {"objects three tiles high", [](unsigned seed) { return DrawTallObjects(32, 12, 6, seed); }, "32x32 +0,0 gap 0,0"},
  };
  for (const auto& c : cases)
    for (const unsigned seed : {1u, 2u, 3u})
      EXPECT_EQ(Detect(c.draw(seed)), c.grid) << c.what << " seed " << seed;
}

// Grids read from thin evidence, or with another reading that fits as
// well, say so; a grid read from cells meeting their edges does not.
TEST(GridDetect, SaysHowSureWhenTheEvidenceIsThin)
{
  const struct {
    const char* what;
    Image sheet;
    const char* doubt;
  } cases[] = {
      {"2 x 2 flipbook", DrawFrames(256, 256, 2, 2, 1), "likely: few cells, each holding one figure alike"},
      {"touching tiles", DrawTouchingTiles(64, 64, 8, 5, 1), "likely: read from where touching tiles meet"},
      {"font", DrawFontSheet(16, 16, 16, 16, 2), "also fits: grid 16x14, offset 0,1, gap 0,2"},
      {"tiles", DrawGridSheet({16, 16, 1, 1, 1, 1, 10, 6, 1, 1}), ""},
  };
  for (const auto& c : cases) {
    std::string doubt = "unset";
    EXPECT_NE(Detect(c.sheet, &doubt), "none") << c.what;
    EXPECT_EQ(doubt, c.doubt) << c.what;
  }
}

TEST(GridDetect, RefusesSheetsNoGridExplains)
{
  std::mt19937 random(7);
  const auto between = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
  };
  // Boxes of every size packed on shelves, 2 pixels apart.
  Image packed = MakeImage(400, 300, GRID_BACKGROUND);
  for (int y = 2; y < 260;) {
    const int h = between(12, 40);
    for (int x = 2; x < 360;) {
      const int w = between(8, 48);
      FillRect(packed, x, y, w, between(h / 2, h), 0xFF203040);
      x += w + 2;
    }
    y += h + 2;
  }
  // Proportional glyphs in rows: each as wide as it needs, a pixel apart.
  Image font = MakeImage(300, 64, GRID_BACKGROUND);
  for (int y = 1; y + 14 < 64; y += 16)
    for (int x = 1, w = between(2, 11); x + w < 300; x += w + 1, w = between(2, 11))
      FillRect(font, x, y + 2, w, 12, 0xFF000000);
  // Noise: every line cuts about as many groups as any other.
  Image noise = MakeImage(300, 200, GRID_BACKGROUND);
  for (uint32_t& pixel : noise.argb)
    if (random() % 2 == 0)
      pixel = 0xFF000000;
  // One sprite; and a 2 x 2 grid, too few cells to tell from chance.
  Image one = MakeImage(64, 64, GRID_BACKGROUND);
  FillRect(one, 10, 10, 40, 30, 0xFF000000);
  const Image twoByTwo = DrawGridSheet({16, 16, 0, 0, 0, 0, 2, 2, 0, 0});

  for (const Image* sheet : std::initializer_list<const Image*>{&packed, &font, &noise, &one, &twoByTwo})
    EXPECT_EQ(Detect(*sheet), "none") << sheet->width << "x" << sheet->height;
  EXPECT_EQ(Detect(MakeImage(32, 32, GRID_BACKGROUND)), "none");
}

// Many generated sheets of every kind above, with random sizes, and sheets
// of no grid: a grid found must be the one drawn. Sheets a grid is not
// found on are counted and printed, not failed: thin evidence may be
// refused. SPRITESTRIP_GRID_SWEEP sets how many sheets (default 300);
// SPRITESTRIP_GRID_SWEEP_LOG names a file that gets a line for each.
TEST(GridDetect, SweepOfGeneratedSheetsFindsNoWrongGrid)
{
  const char* asked = std::getenv("SPRITESTRIP_GRID_SWEEP");
  const int sheets = asked != nullptr ? std::atoi(asked) : 300;
  const char* logPath = std::getenv("SPRITESTRIP_GRID_SWEEP_LOG");
  std::ofstream log;
  if (logPath != nullptr)
    log.open(logPath);
  std::mt19937 random(2026);
  const auto between = [&random](int low, int high) {
    return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
  };
  const auto whole = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h) + " +0,0 gap 0,0"; };
  std::map<std::string, std::array<int, 3>> tally; // kind: found, missed, wrong
  int wrong = 0;
  for (int i = 0; i < sheets; ++i) {
    const auto seed = static_cast<unsigned>(random());
    Image sheet;
    std::string kind, truth = "none";
    switch (i % 8) {
    case 0: {
      DrawnGrid g{between(6, 64), between(6, 64), between(0, 3), between(0, 3), between(0, 3), between(0, 3),
                  between(2, 12), between(2, 10), 0, 0};
      g.tailX = std::array{0, g.gapX, g.offsetX}[static_cast<size_t>(between(0, 2))];
      g.tailY = std::array{0, g.gapY, g.offsetY}[static_cast<size_t>(between(0, 2))];
      sheet = DrawGridSheet(g, seed);
      kind = "cells", truth = Expected(g);
      break;
    }
    case 1: {
      const int w = between(8, 100), h = between(8, 100);
      sheet = DrawTouchingTiles(w, h, between(2, 10), between(2, 8), seed);
      kind = "touching tiles", truth = whole(w, h);
      break;
    }
    case 2: {
      const int w = between(6, 24), h = between(8, 24);
      sheet = DrawFontSheet(w, h, between(8, 16), between(4, 16), seed, between(0, 1) ? 0xFF000000 : 0xFF909090);
      kind = "font", truth = whole(w, h);
      break;
    }
    case 3: {
      const int w = between(32, 200), h = between(32, 200), columns = between(1, 6), rows = between(columns == 1 ? 2 : 1, 6);
      sheet = DrawFrames(w, h, columns, rows, seed);
      kind = "frames", truth = whole(w, h);
      break;
    }
    case 4: {
      const int side = std::array{512, 777, 1000, 1024}[static_cast<size_t>(between(0, 3))];
      int columns = between(3, 8);
      const int rows = between(1, 8);
      while (side % columns == 0)
        ++columns;
      sheet = DrawFrames(double(side) / columns, double(side) / rows, columns, rows, seed, side, side);
      kind = "fractional frames";
      truth = "count " + std::to_string(columns) + "x" + std::to_string(rows) + " +0,0 gap 0,0";
      break;
    }
    case 5: { // boxes of every size packed on shelves
      sheet = MakeImage(between(100, 500), between(100, 400), GRID_BACKGROUND);
      const int gap = between(1, 3);
      for (int y = gap; y < sheet.height - 40;) {
        const int h = between(8, 40);
        for (int x = gap; x < sheet.width - 48;) {
          const int w = between(4, 48);
          FillRect(sheet, x, y, w, between(h / 2, h), 0xFF000000 | (random() & 0x7F7F7F));
          x += w + gap;
        }
        y += h + gap;
      }
      kind = "packed";
      break;
    }
    case 6: { // proportional glyphs in lines
      sheet = MakeImage(between(100, 400), between(32, 128), GRID_BACKGROUND);
      const int line = between(10, 20);
      for (int y = 1; y + line - 2 < sheet.height; y += line)
        for (int x = 1, w = between(2, 11); x + w < sheet.width; x += w + 1, w = between(2, 11))
          FillRect(sheet, x, y + 2, w, line - 4, 0xFF000000);
      kind = "proportional font";
      break;
    }
    default: { // a few sprites anywhere, or noise
      sheet = MakeImage(between(40, 300), between(40, 300), GRID_BACKGROUND);
      if (between(0, 3) == 0) {
        for (uint32_t& pixel : sheet.argb)
          if (random() % 2 == 0)
            pixel = 0xFF000000 | (random() & 0xFFFFFF);
        kind = "noise";
      } else {
        for (int n = between(1, 6); n > 0; --n) {
          const int w = between(4, sheet.width / 2), h = between(4, sheet.height / 2);
          FillRect(sheet, between(0, sheet.width - w), between(0, sheet.height - h), w, h, 0xFF000000 | (random() & 0x7F7F7F));
        }
        kind = "a few sprites";
      }
    }
    }
    const std::string found = Detect(sheet);
    const int verdict = found == truth ? 0 : found == "none" ? 1 : 2;
    ++tally[kind][static_cast<size_t>(verdict)];
    if (verdict == 2 && truth != "none")
      ++wrong; // a sheet of no grid given one is counted below
    if (verdict == 2 && truth == "none")
      ++wrong;
    EXPECT_NE(verdict, 2) << kind << " " << sheet.width << "x" << sheet.height << " drawn " << truth << " found " << found;
    if (log.is_open())
      log << kind << "\t" << sheet.width << "x" << sheet.height << "\t" << truth << "\t" << found << "\n";
  }
  for (const auto& [kind, counts] : tally)
    std::printf("%-18s found %3d  missed %3d  wrong %3d\n", kind.c_str(), counts[0], counts[1], counts[2]);
  EXPECT_EQ(wrong, 0);
}

// The public sheets, each measured by hand. The magenta roguelikeChar
// differs from the transparent one: from x = 52 on, its cells sit one pixel
// further right, so no 16-pixel grid fits it; 17-pixel cells from 0 hold
// every tile whole with its gap column.
TEST(GridDetect, CorpusSheetsGetTheirMeasuredGridOrNone)
{
  const std::filesystem::path corpus = SPRITESTRIP_CORPUS "/sheets";
  if (!std::filesystem::is_directory(corpus))
    GTEST_SKIP() << corpus << " is not there";
  const struct {
    const char* file;
    const char* grid;
  } cases[] = {
      {"kenney_roguelike-characters_roguelikeChar_transparent.png", "16x16 +0,0 gap 1,1"},
      {"kenney_roguelike-characters_roguelikeChar_magenta.png", "17x16 +0,0 gap 0,1"},
      {"kenney_roguelike-rpg_roguelikeSheet_magenta.png", "16x16 +0,0 gap 1,1"},
      {"kenney_roguelike-rpg_roguelikeSheet_transparent.png", "16x16 +0,0 gap 1,1"},
      {"kenney_micro-roguelike_tilemap_packed.png", "8x8 +0,0 gap 0,0"},
      {"allegro5_shooter_INTRO_ANIM.png", "320x200 +0,0 gap 0,0"},
      {"allegro5_shooter_AST.png", "60x60 +0,0 gap 0,0"},
      {"kenney_abstract-platformer_tilesheet_complete_2X.png", "128x128 +0,0 gap 0,0"},
      // Packed atlases, fonts whose cells or rows are irregular, frames of
      // many sizes.
      {"kenney_generic-items_spritesheet_colored.png", "none"},
      {"kenney_background-elements_bgElements_spritesheet.png", "none"},
      {"kenney_background-elements-redux_spritesheet_retina.png", "none"},
      {"allegro5_cosmic-protector_large_font.png", "none"},
      {"allegro5_skater_cancunsmall_font.png", "none"},
      {"kenney_ui-pack_greySheet.png", "none"},
      {"kenney_animal-pack-redux_round.png", "none"},
      // 50 x 50 icons from 0,0 in 11 x 10 cells, padded out to 1024 x 512;
      // no icon meets its cell's edges, and reading such padded sides as
      // tiled turned fractional frames on 1024-pixel sheets into wrong grids.
      {"kenney_game-icons_sheet_black1x.png", "none"},
      {"kenney_platformer-art-deluxe_p1_spritesheet.png", "none"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Detect(DecodePng(corpus / c.file)), c.grid) << c.file;
}

} // namespace
} // namespace test
