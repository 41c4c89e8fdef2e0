// --dedupe, --bleed, --premultiply, --pivot and --png run as a user runs
// them: frames read back through every format's reader, result pixels
// compared with models of each rule, exact atlas bytes for a small sheet.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>

#include "tests/atlas_readers.h"
#include "tests/colliding_cells.h"
#include "tests/test_support.h"

namespace test {
namespace {

constexpr uint32_t MAGENTA = 0xFFFF00FF;

class AtlasPixels : public ::testing::Test {
protected:
  TempDir dir;
  fs::path tool = InstallTool(dir.path());

  RunResult RunTool(std::vector<std::string> args)
  {
    args.insert(args.begin(), "--quiet");
    RunOptions options;
    options.closeInput = true;
    options.workingDirectory = dir.path();
    return RunProgram(tool, args, options);
  }
};

// A picture for number n: a w x h block whose pixels spell n's bits, on a
// colour of its own.
void Picture(Image& image, int x0, int y0, int w, int h, uint32_t n)
{
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int bit = (y * w + x) % 31;
      image.argb[static_cast<size_t>(y0 + y) * image.width + x0 + x] =
          (n + 1) >> bit & 1 ? 0xFF000000 | (n * 2654435761u >> 8 & 0xFFFFFF) : 0xFF202020;
    }
}

// A 16 x 16 font of 6 x 6 cells, 115 of them empty, and a card deck of 13 x 5
// cards of 8 x 11 in which 12 show one back; each with its count of
// distinct pictures (the empty cells are one).
struct DeckSheet {
  const char* name;
  Image sheet;
  int cellW, cellH;
  size_t frames, pictures;
};

DeckSheet Font()
{
  DeckSheet font{"font", MakeImage(96, 96, MAGENTA), 6, 6, 256, 142};
  int empty = 0;
  for (int i = 0; i < 256; ++i) {
    if (i % 9 < 4 && empty < 115) {
      ++empty;
      continue;
    }
    Picture(font.sheet, i % 16 * 6, i / 16 * 6, 6, 6, static_cast<uint32_t>(i));
  }
  return font;
}

DeckSheet Cards()
{
  DeckSheet cards{"cards", MakeImage(13 * 8, 5 * 11, MAGENTA), 8, 11, 65, 54};
  for (int i = 0; i < 65; ++i)
    Picture(cards.sheet, i % 13 * 8, i / 13 * 11, 8, 11, i % 5 == 0 && i < 60 ? 9999u : static_cast<uint32_t>(i));
  return cards;
}

TEST_F(AtlasPixels, DedupeStoresEachPictureOnceAndEveryFormatListsEveryFrame)
{
  for (const DeckSheet& deck : {Font(), Cards()}) {
    SCOPED_TRACE(deck.name);
    const std::string base = deck.name;
    EncodePng(dir / (base + ".png"), deck.sheet);
    const RunResult run = RunTool({"--background", "255,0,255", "--grid",
                                   std::to_string(deck.cellW) + "x" + std::to_string(deck.cellH), "--keep-empty",
                                   "--dedupe", "--layout", "packed", "--json", "--format", "json-array", "--format",
                                   "godot", "--format", "libgdx", "--format", "starling", "--format", "css",
                                   "--format", "aseprite", base + ".png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string page = base + "_result";
    const Image result = DecodePng(dir / (page + ".png"));
    const auto hash = nlohmann::json::parse(ReadFileBytes(dir / (page + ".json")));
    std::vector<Region> expected;
    std::set<std::tuple<int, int, int, int>> places;
    for (const auto& [name, f] : hash["frames"].items()) {
      const Region r{name, f["frame"]["x"], f["frame"]["y"], f["frame"]["w"], f["frame"]["h"]};
      const auto& s = f["sheetRect"];
      ASSERT_EQ(Crop(result, r.x, r.y, r.w, r.h), Crop(deck.sheet, s["x"], s["y"], s["w"], s["h"])) << name;
      expected.push_back(r);
      places.insert({r.x, r.y, r.w, r.h});
    }
    EXPECT_EQ(expected.size(), deck.frames);
    EXPECT_EQ(places.size(), deck.pictures);
    // The page holds the distinct pictures alone: not room for one more.
    EXPECT_LT(static_cast<size_t>(result.width) * result.height,
              (deck.pictures + 1) * static_cast<size_t>((deck.cellW + 1) * (deck.cellH + 1)) * 2);

    struct Case {
      const char* format;
      ReadBack back;
    };
    const Case cases[] = {
        {"json-array", ReadJson(ReadFileBytes(dir / (page + "_array.json")), true)},
        {"starling", ReadStarling(dir / (page + ".xml"))},
        {"libgdx", ReadLibGdx(ReadFileBytes(dir / (page + ".atlas")))},
        {"css", ReadCss(ReadFileBytes(dir / (page + ".css")))},
        {"godot", ReadGodot(ReadFileBytes(dir / (page + ".tres")))},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.format);
      EXPECT_EQ(c.back.image, page + ".png");
      EXPECT_EQ(c.back.regions, expected);
    }
    // Aseprite's frames go by number, in the same order.
    const auto aseprite = nlohmann::json::parse(ReadFileBytes(dir / (page + "_aseprite.json")));
    ASSERT_EQ(aseprite["frames"].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(aseprite["frames"][std::to_string(i)]["frame"]["x"], expected[i].x);

    // Taken apart again with the atlas: every frame, with its cell's pixels.
    const RunResult apart = RunTool({"--background", "255,0,255", "--out", "apart_" + base, "--split",
                                     "--from-atlas", page + ".json", page + ".png"});
    ASSERT_EQ(apart.status, 0) << apart.err;
    for (const auto& [name, f] : hash["frames"].items()) {
      const auto& s = f["sheetRect"];
      EXPECT_EQ(DecodePng(dir / ("apart_" + base) / (name + ".png")),
                Crop(deck.sheet, s["x"], s["y"], s["w"], s["h"]))
          << name;
    }
  }
}

TEST_F(AtlasPixels, DedupeSaysHowManySpritesItShared)
{
  EncodePng(dir / "cards.png", Cards().sheet);
  RunOptions options;
  options.closeInput = true;
  options.workingDirectory = dir.path();
  const RunResult run = RunProgram(
      tool, {"--progress", "--background", "255,0,255", "--grid", "8x11", "--dedupe", "cards.png"}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("\"cards.png\": 11 of 65 sprites repeat another's pixels; each picture stored once\n"),
            std::string::npos)
      << run.err;
  // Without --progress (and not on a terminal) no note.
  const RunResult quiet =
      RunProgram(tool, {"--background", "255,0,255", "--grid", "8x11", "--dedupe", "cards.png"}, options);
  EXPECT_EQ(quiet.err.find("repeat"), std::string::npos);
}

// 131072 cells made to share one hash, every fifth repeating an earlier
// one: the strip holds each picture once, in the order first cut, and
// finding them takes about as long as cutting them. (Each compared with
// every earlier cell of its hash, they took the tool more than half a
// minute of CPU; the cut alone takes about a second, under the address
// sanitizer two or three.)
TEST_F(AtlasPixels, DedupeOfCellsSharingAHashStoresEachPictureOnceInTime)
{
  constexpr int COLUMNS = 256, CELLS = 131072;
  Image sheet = MakeImage(COLUMNS * 4, CELLS / COLUMNS, MAGENTA);
  std::vector<uint32_t> picture(CELLS);
  std::vector<uint32_t> strip;
  for (uint32_t i = 0; i < CELLS; ++i) {
    picture[i] = i % 5 == 4 ? picture[i * 2654435761u % i] : i;
    const std::array<uint32_t, 4> cell = CollidingCell(picture[i]);
    std::copy(cell.begin(), cell.end(), sheet.argb.begin() + i * 4);
    if (picture[i] == i) {
      if (!strip.empty())
        strip.push_back(MAGENTA);
      strip.insert(strip.end(), cell.begin(), cell.end());
    }
  }
  EncodePng(dir / "cells.png", sheet);
  RunOptions options;
  options.closeInput = true;
  options.workingDirectory = dir.path();
  options.prefix = ResourceLimits(1 << 20, 10);
  const RunResult run =
      RunProgram(tool, {"--progress", "--background", "255,0,255", "--grid", "4x1", "--dedupe", "cells.png"}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  const size_t pictures = (strip.size() + 1) / 5;
  EXPECT_NE(run.err.find("\"cells.png\": " + std::to_string(CELLS - pictures) + " of 131072 sprites repeat"),
            std::string::npos)
      << run.err;
  const Image result = DecodePng(dir / "cells_result.png");
  ASSERT_EQ(result.width, static_cast<int>(strip.size()));
  ASSERT_EQ(result.height, 1);
  const auto difference = std::mismatch(strip.begin(), strip.end(), result.argb.begin()).first;
  EXPECT_TRUE(difference == strip.end()) << "the strip differs from x = " << difference - strip.begin();
}

// The rule, written out: the nearest visible pixel of the sprite by squared
// distance, the first in reading order on ties.
Image BruteBleed(const Image& sprite)
{
  Image out = sprite;
  for (int y = 0; y < sprite.height; ++y)
    for (int x = 0; x < sprite.width; ++x) {
      if (sprite.at(x, y) >> 24)
        continue;
      long best = -1;
      for (int v = 0; v < sprite.height; ++v)
        for (int u = 0; u < sprite.width; ++u) {
          const long d = long{u - x} * (u - x) + long{v - y} * (v - y);
          if ((sprite.at(u, v) >> 24) && (best < 0 || d < best)) {
            best = d;
            out.argb[static_cast<size_t>(y) * sprite.width + x] = sprite.at(u, v) & 0xFFFFFF;
          }
        }
    }
  return out;
}

TEST_F(AtlasPixels, BleedGivesEveryTransparentPixelItsNearestVisibleColour)
{
  // Ragged sprites on a transparent sheet of stray colours: every row of a
  // sprite a run through its middle column, of random length either side.
  std::mt19937 random(7);
  Image sheet = MakeImage(80, 40, 0x00000000);
  for (uint32_t& c : sheet.argb)
    c = random() % 0xFFFFFF;
  for (int cy = 0; cy < 40; cy += 20)
    for (int cx = 0; cx < 80; cx += 20) {
      const int w = 4 + static_cast<int>(random() % 12), h = 4 + static_cast<int>(random() % 12);
      for (int y = 0; y < h; ++y) {
        const int from = static_cast<int>(random() % static_cast<unsigned>(w / 2 + 1));
        const int to = w / 2 + static_cast<int>(random() % static_cast<unsigned>(w - w / 2));
        for (int x = y == 0 ? 0 : from; x <= (y == 0 ? w - 1 : to); ++x)
          sheet.argb[static_cast<size_t>(cy + 2 + y) * 80 + cx + 2 + x] =
              (1 + random() % 255) << 24 | (random() % 4) * 0x3F3F3F;
      }
    }
  EncodePng(dir / "ragged.png", sheet);
  const RunResult run = RunTool({"--background", "transparent", "--alpha-background", "--bleed", "--extrude", "1", "--pad", "3",
                                 "--layout", "packed", "--json", "ragged.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Image result = DecodePng(dir / "ragged_result.png");
  const auto atlas = nlohmann::json::parse(ReadFileBytes(dir / "ragged_result.json"));
  Image expected = MakeImage(result.width, result.height, 0x00000000);
  std::vector<bool> framed(expected.argb.size());
  for (const auto& [name, f] : atlas["frames"].items()) {
    const int x0 = f["frame"]["x"], y0 = f["frame"]["y"];
    const auto& s = f["sheetRect"];
    const Image bled = BruteBleed(Crop(sheet, s["x"], s["y"], s["w"], s["h"]));
    // The extrusion repeats the bled edges.
    for (int y = -1; y <= bled.height; ++y)
      for (int x = -1; x <= bled.width; ++x) {
        const size_t at = static_cast<size_t>(y0 + y) * result.width + x0 + x;
        expected.argb[at] = bled.at(std::clamp(x, 0, bled.width - 1), std::clamp(y, 0, bled.height - 1));
        framed[at] = true;
      }
  }
  ASSERT_EQ(atlas["frames"].size(), 8u);
  // The padding bleeds from the whole page, frames and extrusion alike;
  // transparent pixels inside a frame keep their own sprite's colour.
  const Image page = BruteBleed(expected);
  for (size_t i = 0; i < framed.size(); ++i)
    if (!framed[i])
      expected.argb[i] = page.argb[i];
  // Colour of fully transparent pixels is kept by the PNG as written.
  EXPECT_EQ(result, expected);
}

// Only a transparent result's padding bleeds: an opaque background stays
// what it is between the frames.
TEST_F(AtlasPixels, BleedFillsThePaddingOnlyOnATransparentBackground)
{
  const uint32_t A = 0xFF804020, B = 0xFF2040C0, _ = 0x00123456, M = MAGENTA;
  Image sheet = MakeImage(5, 2, M);
  sheet.argb = {A, _, M, B, B, //
                A, A, M, _, B};
  EncodePng(dir / "two.png", sheet);
  // Each sprite bled on its own: its transparent pixel takes the upper of
  // two equally near neighbours.
  const Image first = [&] { Image i = MakeImage(2, 2, A); i.argb[1] = A & 0xFFFFFF; return i; }();
  const Image second = [&] { Image i = MakeImage(2, 2, B); i.argb[2] = B & 0xFFFFFF; return i; }();
  const struct {
    std::vector<std::string> args;
    bool bledPadding;
  } cases[] = {
      {{"--background", "255,0,255"}, false},
      {{"--background", "255,0,255", "--transparent"}, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--bleed", "--pad", "2", "--json", "two.png"});
    const RunResult run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Image result = DecodePng(dir / "two_result.png");
    const auto atlas = nlohmann::json::parse(ReadFileBytes(dir / "two_result.json"));
    ASSERT_EQ(atlas["frames"].size(), 2u);
    Image expected = MakeImage(result.width, result.height, c.bledPadding ? 0x00000000 : M);
    std::vector<bool> framed(expected.argb.size());
    for (const auto& [name, f] : atlas["frames"].items()) {
      const Image& sprite = f["sheetRect"]["x"] == 0 ? first : second;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
          const size_t at = static_cast<size_t>(f["frame"]["y"].get<int>() + y) * result.width +
                            f["frame"]["x"].get<int>() + x;
          expected.argb[at] = sprite.at(x, y);
          framed[at] = true;
        }
    }
    if (c.bledPadding) {
      const Image page = BruteBleed(expected);
      for (size_t i = 0; i < framed.size(); ++i)
        if (!framed[i])
          expected.argb[i] = page.argb[i];
    }
    EXPECT_EQ(result, expected) << c.args.back();
  }
}

// A 2-cell font with one cell repeated: its atlases with every pixel option.
TEST_F(AtlasPixels, PivotPremultiplyAndDedupeInTheAtlasBytes)
{
  const uint32_t A = 0xFF804020, T = 0x80FF8001, _ = 0x00FFFFFF;
  Image sheet = MakeImage(6, 2, 0);
  sheet.argb = {A, T, A, T, T, _, //
                _, A, _, A, A, A};
  EncodePng(dir / "p.png", sheet);
  const RunResult run = RunTool({"--background", "transparent", "--grid", "2x2", "--dedupe", "--premultiply",
                                 "--bleed", "--pivot", "0.5,1", "--json", "--format", "starling", "--format",
                                 "libgdx", "--format", "godot", "p.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Bled, then premultiplied: transparent pixels come out 0; T is halved.
  const uint32_t t = 0x80804001;
  Image page = MakeImage(5, 2, 0);
  page.argb = {A, t, 0, t, 0, //
               0, A, 0, A, A};
  EXPECT_EQ(DecodePng(dir / "p_result.png"), page);
  EXPECT_EQ(ReadFileBytes(dir / "p_result.xml"), R"(<?xml version="1.0" encoding="UTF-8"?>
<TextureAtlas imagePath="p_result.png" width="5" height="2">
  <SubTexture name="p_0000" x="0" y="0" width="2" height="2" pivotX="1" pivotY="2"/>
  <SubTexture name="p_0001" x="0" y="0" width="2" height="2" pivotX="1" pivotY="2"/>
  <SubTexture name="p_0002" x="3" y="0" width="2" height="2" pivotX="1" pivotY="2"/>
</TextureAtlas>
)");
  const std::string libgdx = ReadFileBytes(dir / "p_result.atlas");
  EXPECT_EQ(libgdx.substr(0, libgdx.find("p_0000")), R"(
p_result.png
size: 5, 2
format: RGBA8888
filter: Nearest, Nearest
repeat: none
pma: true
)");
  const auto json = nlohmann::json::parse(ReadFileBytes(dir / "p_result.json"));
  EXPECT_EQ(json["meta"]["premultipliedAlpha"], true);
  for (const char* name : {"p_0000", "p_0001", "p_0002"})
    EXPECT_EQ(json["frames"][name]["pivot"], nlohmann::json::parse(R"({"x": 0.5, "y": 1.0})")) << name;
  EXPECT_NE(ReadFileBytes(dir / "p_result.json")
                .find(R"("p_0001": {
      "frame": {"x": 0, "y": 0, "w": 2, "h": 2},
      "rotated": false,
      "trimmed": false,
      "spriteSourceSize": {"x": 0, "y": 0, "w": 2, "h": 2},
      "sourceSize": {"w": 2, "h": 2},
      "sheetRect": {"x": 2, "y": 0, "w": 2, "h": 2},
      "pivot": {"x": 0.5, "y": 1.0}
    })"),
            std::string::npos);
  // Godot: a margin of 2 blank rows below puts the bottom middle in the
  // frame's middle.
  EXPECT_NE(ReadFileBytes(dir / "p_result.tres")
                .find("resource_name = \"p_0001\"\natlas = ExtResource(\"1\")\nregion = Rect2(0, 0, 2, 2)\n"
                      "margin = Rect2(0, 0, 0, 2)\n"),
            std::string::npos);
}

// Few colours: the palette file decodes (with libpng) to the RGBA file's
// pixels, and is smaller.
TEST_F(AtlasPixels, PalettePngsHoldTheSamePixels)
{
  Image sheet = Font().sheet;
  for (int i = 0; i < 96; ++i)
    sheet.argb[static_cast<size_t>(i) * 96 + i] = 0x40102030; // a translucent colour too
  EncodePng(dir / "font.png", sheet);
  ASSERT_EQ(RunTool({"--background", "255,0,255", "--transparent", "--out", "rgba", "--split", "font.png"}).status, 0);
  const Image rgba = DecodePng(dir / "rgba" / "font_result.png");
  for (const char* compression : {"fast", "default", "best"})
    for (const char* mode : {"auto", "palette"}) {
      SCOPED_TRACE(std::string(mode) + " " + compression);
      const std::string out = std::string(mode) + compression;
      const RunResult run = RunTool({"--background", "255,0,255", "--transparent", "--out", out, "--split",
                                     "--png", mode, "--compression", compression, "font.png"});
      ASSERT_EQ(run.status, 0) << run.err;
      const std::string bytes = ReadFileBytes(dir / out / "font_result.png");
      EXPECT_EQ(PngChunkTypes(bytes).at(1), "PLTE");
      EXPECT_EQ(PngChunkTypes(bytes).at(2), "tRNS");
      EXPECT_EQ(static_cast<uint8_t>(bytes.at(25)), 3); // IHDR's colour type
      EXPECT_EQ(DecodePng(dir / out / "font_result.png"), rgba);
      EXPECT_EQ(DecodePng(dir / out / "font_0003.png"), DecodePng(dir / "rgba" / "font_0003.png"));
      if (std::string(compression) == "default") {
        EXPECT_LT(bytes.size(), ReadFileBytes(dir / "rgba" / "font_result.png").size());
      }
    }
}

TEST_F(AtlasPixels, PastThe256ColoursAutoWritesRgbaAndPaletteRefuses)
{
  Image sheet = MakeImage(40, 20, MAGENTA);
  for (int i = 0; i < 300; ++i)
    sheet.argb[static_cast<size_t>(1 + i / 38) * 40 + 1 + i % 38] = 0xFF000000 | static_cast<uint32_t>(i) * 40503u;
  EncodePng(dir / "many.png", sheet);
  ASSERT_EQ(RunTool({"--background", "255,0,255", "--out", "rgba", "many.png"}).status, 0);
  ASSERT_EQ(RunTool({"--background", "255,0,255", "--out", "auto", "--png", "auto", "many.png"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "auto" / "many_result.png"), ReadFileBytes(dir / "rgba" / "many_result.png"));

  const RunResult refused =
      RunTool({"--background", "255,0,255", "--out", "palette", "--split", "--png", "palette", "many.png"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "\"many.png\": --png palette: the sprites and background have more than 256 colours "
                         "(--png auto writes them as RGBA); nothing written\n");
  EXPECT_TRUE(fs::is_empty(dir / "palette"));
}

TEST_F(AtlasPixels, RefusedValues)
{
  EncodePng(dir / "a.png", MakeImage(2, 2, MAGENTA));
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--pivot", "0.5"}, "--pivot: takes two numbers from 0 to 1 joined by \",\", not \"0.5\""},
      {{"--pivot", "1.5,0"}, "--pivot: takes two numbers from 0 to 1 joined by \",\", not \"1.5,0\""},
      {{"--pivot", "0,-0.1"}, "--pivot: takes two numbers from 0 to 1 joined by \",\", not \"0,-0.1\""},
      {{"--pivot", "nan,0"}, "--pivot: takes two numbers from 0 to 1 joined by \",\", not \"nan,0\""},
      {{"--pivot", "0.5,1x"}, "--pivot: takes two numbers from 0 to 1 joined by \",\", not \"0.5,1x\""},
      {{"--png", "indexed"}, "--png: takes rgba, palette or auto, not \"indexed\""},
  };
  for (const auto& [args, message] : cases) {
    std::vector<std::string> all = args;
    all.push_back("a.png");
    const RunResult run = RunTool(all);
    EXPECT_EQ(run.status, 2) << message;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
}

} // namespace
} // namespace test
