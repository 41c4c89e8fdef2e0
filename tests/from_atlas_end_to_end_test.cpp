// --from-atlas run as a user runs it: atlases this tool wrote taken apart
// again into the same sprites and names, frames stored turned or trimmed
// restored, and atlases that do not fit refused one sheet at a time.

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "tests/json_reader.h"
#include "tests/test_support.h"

namespace test {
namespace {

constexpr uint32_t MAGENTA = 0xFFFF00FF;

// A block of w x h pixels whose every pixel differs from its neighbours, so
// a frame turned, mirrored or shifted by one shows.
void Paint(Image& image, int x0, int y0, int w, int h, uint32_t seed)
{
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.argb[static_cast<size_t>(y0 + y) * image.width + x0 + x] =
          0xFF000000 | ((seed * 40503u + static_cast<uint32_t>(x * 97 + y * 13)) * 2654435761u >> 8 & 0x7F7F7F);
}

// The sprites --split wrote into dir, with their pixels, by file name: every
// PNG but the sheet and the results.
std::map<std::string, Image> SplitFiles(const fs::path& dir)
{
  std::map<std::string, Image> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".png" && name != "sheet.png" && name.find("_result") == std::string::npos)
      files[name] = DecodePng(entry.path());
  }
  return files;
}

class FromAtlas : public ::testing::Test {
protected:
  TempDir dir;
  fs::path tool = InstallTool(dir.path());

  RunResult Run(std::vector<std::string> args)
  {
    args.insert(args.begin(), {"--background", "255,0,255"});
    RunOptions options;
    options.closeInput = true;
    options.workingDirectory = dir.path();
    return RunProgram(tool, args, options);
  }

  // Takes sheet apart with the atlas into the fresh folder out, each sprite
  // on its own; gives the run.
  RunResult TakeApart(const std::string& atlas, const std::string& sheet, const std::string& out,
                      std::vector<std::string> more = {})
  {
    std::vector<std::string> args = {"--out", out, "--split", "--json", "--from-atlas", atlas};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(sheet);
    return Run(args);
  }
};

// The formats this tool writes that it also reads. Godot's resource and
// CSS name no frames in a form worth reading back: they are not.
const char* const READABLE[][2] = {
    {"json-hash", "sheet_result.json"},
    {"json-array", "sheet_result_array.json"},
    {"libgdx", "sheet_result.atlas"},
    {"starling", "sheet_result.xml"},
};

TEST_F(FromAtlas, EveryReadableFormatGivesTheSameSpritesAndNamesBack)
{
  Image sheet = MakeImage(40, 24, MAGENTA);
  Paint(sheet, 1, 1, 3, 5, 1);
  Paint(sheet, 6, 2, 9, 2, 2);
  Paint(sheet, 20, 1, 1, 1, 3);
  Paint(sheet, 3, 10, 12, 13, 4);
  Paint(sheet, 25, 8, 7, 7, 5);
  EncodePng(dir / "sheet.png", sheet);
  std::vector<std::string> args = {"--split", "--layout", "packed", "--pad", "2"};
  for (const auto& [format, file] : READABLE)
    args.insert(args.end(), {"--format", format});
  args.push_back("sheet.png");
  ASSERT_EQ(Run(args).status, 0);
  const std::map<std::string, Image> sprites = SplitFiles(dir.path());
  ASSERT_EQ(sprites.size(), 5u);

  for (const auto& [format, file] : READABLE) {
    SCOPED_TRACE(format);
    const RunResult run = TakeApart(file, "sheet_result.png", format);
    ASSERT_EQ(run.status, 0) << run.err;
    // Nothing but the line naming the files written into --out.
    EXPECT_EQ(run.err.rfind("wrote ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // One line per frame: its rectangle in the packed result.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 6) << run.out;
    EXPECT_EQ(SplitFiles(dir / format), sprites);
    // The new atlas names the frames as the old one did.
    const std::string json = ReadFileBytes(dir / format / "sheet_result_result.json");
    for (const auto& [name, image] : sprites)
      EXPECT_NE(json.find("\"" + name.substr(0, name.size() - 4) + "\": {"), std::string::npos) << name;
  }
}

// Trimmed grid frames keep their cell in every readable format: taken
// apart, they are the whole cells again, or with --trim the trimmed frames.
TEST_F(FromAtlas, TrimmedFramesGetTheirSourceBackOrStayTrimmed)
{
  Image sheet = MakeImage(30, 10, MAGENTA);
  Paint(sheet, 1, 2, 3, 4, 1);   // cell 0: off every edge
  Paint(sheet, 10, 0, 10, 10, 2); // cell 1: full
  Paint(sheet, 27, 7, 3, 3, 3);   // cell 2: in the bottom right corner
  EncodePng(dir / "sheet.png", sheet);
  ASSERT_EQ(Run({"--out", "cells", "--split", "--grid", "10x10", "sheet.png"}).status, 0);
  std::vector<std::string> args = {"--split", "--grid", "10x10", "--trim"};
  for (const auto& [format, file] : READABLE)
    args.insert(args.end(), {"--format", format});
  args.push_back("sheet.png");
  ASSERT_EQ(Run(args).status, 0);
  const std::map<std::string, Image> cells = SplitFiles(dir / "cells");
  const std::map<std::string, Image> trimmed = SplitFiles(dir.path());
  ASSERT_EQ(cells.size(), 3u);
  ASSERT_NE(cells, trimmed);

  for (const auto& [format, file] : READABLE) {
    SCOPED_TRACE(format);
    const RunResult whole = TakeApart(file, "sheet_result.png", std::string(format) + "_whole");
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(SplitFiles(dir / (std::string(format) + "_whole")), cells);
    const RunResult again = TakeApart(file, "sheet_result.png", std::string(format) + "_trim", {"--trim"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(SplitFiles(dir / (std::string(format) + "_trim")), trimmed);
    // Trimmed again, the frames say so in the new atlas.
    EXPECT_NE(ReadFileBytes(dir / (std::string(format) + "_trim") / "sheet_result_result.json").find("\"trimmed\": true"),
              std::string::npos);
  }
}

// The same 3 x 5 sprite stored turned in each format's own way, and a
// trimmed turned frame: each comes out upright, in its source box.
TEST_F(FromAtlas, TurnedFramesComeOutUpright)
{
  Image sprite = MakeImage(3, 5, 0);
  Paint(sprite, 0, 0, 3, 5, 7);
  Image sheet = MakeImage(16, 5, MAGENTA);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x) {
      sheet.argb[static_cast<size_t>(x) * 16 + (4 - y)] = sprite.at(x, y);     // clockwise at 0, 0
      sheet.argb[static_cast<size_t>(2 - x) * 16 + 6 + y] = sprite.at(x, y);   // counter-clockwise at 6, 0
    }
  EncodePng(dir / "sheet.png", sheet);
  Image padded = MakeImage(5, 8, MAGENTA);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x)
      padded.argb[static_cast<size_t>(y + 2) * 5 + x + 1] = sprite.at(x, y);

  const struct {
    const char* file;
    std::string text;
  } atlases[] = {
      {"hash.json", R"({"frames": {"up": {"frame": {"x": 0, "y": 0, "w": 3, "h": 5}, "rotated": true},
                        "padded": {"frame": {"x": 0, "y": 0, "w": 3, "h": 5}, "rotated": true, "trimmed": true,
                                   "spriteSourceSize": {"x": 1, "y": 2, "w": 3, "h": 5},
                                   "sourceSize": {"w": 5, "h": 8}}}})"},
      {"starling.xml", "<TextureAtlas imagePath=\"sheet.png\">"
                       "<SubTexture name=\"up\" x=\"0\" y=\"0\" width=\"5\" height=\"3\" rotated=\"true\"/>"
                       "<SubTexture name=\"padded\" x=\"0\" y=\"0\" width=\"5\" height=\"3\" rotated=\"true\" "
                       "frameX=\"-1\" frameY=\"-2\" frameWidth=\"5\" frameHeight=\"8\"/></TextureAtlas>"},
      {"old.atlas", "\nsheet.png\nsize: 16, 5\nformat: RGBA8888\nfilter: Nearest, Nearest\nrepeat: none\n"
                    "up\n  rotate: true\n  xy: 6, 0\n  size: 3, 5\n  orig: 3, 5\n  offset: 0, 0\n  index: -1\n"
                    "padded\n  rotate: true\n  xy: 6, 0\n  size: 3, 5\n  orig: 5, 8\n  offset: 1, 1\n"},
      {"new.atlas", "sheet.png\nsize: 16, 5\nup\nbounds: 6, 0, 3, 5\nrotate: 90\n"
                    "padded\nbounds: 6, 0, 3, 5\nrotate: 90\noffsets: 1, 1, 5, 8\n"},
  };
  for (const auto& atlas : atlases) {
    SCOPED_TRACE(atlas.file);
    WriteFileBytes(dir / atlas.file, atlas.text);
    const RunResult run = TakeApart(atlas.file, "sheet.png", std::string("out_") + atlas.file);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(DecodePng(dir / ("out_" + std::string(atlas.file)) / "up.png"), sprite);
    EXPECT_EQ(DecodePng(dir / ("out_" + std::string(atlas.file)) / "padded.png"), padded);
  }
}

// Of a libGDX atlas of two pages, each sheet takes its own page; a frame
// reaching past its sheet fails that sheet alone, with one line.
TEST_F(FromAtlas, EachSheetTakesItsPageAndFailsAlone)
{
  Image a = MakeImage(8, 8, MAGENTA), b = MakeImage(8, 8, MAGENTA);
  Paint(a, 0, 0, 8, 8, 1);
  Paint(b, 0, 0, 8, 8, 2);
  EncodePng(dir / "a.png", a);
  EncodePng(dir / "b.png", b);
  WriteFileBytes(dir / "two.atlas", "a.png\nsize: 8, 8\nbig\n  xy: 4, 4\n  size: 5, 4\n\n"
                                    "b.png\nsize: 8, 8\nleft\n  xy: 0, 0\n  size: 2, 8\nright\n  xy: 6, 1\n  size: 2, 3\n");
  const RunResult run = Run({"--split", "--from-atlas", "two.atlas", "a.png", "b.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "\"a.png\": the atlas's frame \"big\" (5x4 at 4,4) reaches past the sheet's 8x8 pixels; "
                     "nothing written\n");
  EXPECT_FALSE(fs::exists(dir / "a_result.png"));
  EXPECT_EQ(DecodePng(dir / "left.png"), Crop(b, 0, 0, 2, 8));
  EXPECT_EQ(DecodePng(dir / "right.png"), Crop(b, 6, 1, 2, 3));
  EXPECT_NE(run.out.find("sx: 0, sy: 0, ex: 1, ey: 7\r\nsx: 6, sy: 1, ex: 7, ey: 3\r\n"), std::string::npos);
}

// An atlas that cannot be used fails every sheet with one line naming it;
// frames beyond --max-pixels are refused before anything is cut.
TEST_F(FromAtlas, AtlasesThatCannotBeUsedFailEverySheet)
{
  EncodePng(dir / "a.png", MakeImage(4, 4, MAGENTA));
  EncodePng(dir / "b.png", MakeImage(4, 4, MAGENTA));
  WriteFileBytes(dir / "bad.json", "{\"frames\": [");
  WriteFileBytes(dir / "vast.json", R"({"frames": {"v": {"frame": {"x": 0, "y": 0, "w": 4, "h": 4}, "trimmed": true,
      "spriteSourceSize": {"x": 0, "y": 0}, "sourceSize": {"w": 16000000, "h": 16000000}}}})");
  const struct {
    const char* atlas;
    const char* line; // for a.png; b.png's is the same
  } cases[] = {
      {"bad.json", "atlas \"bad.json\": not valid JSON (at byte 13); nothing written"},
      {"missing.xml", "atlas \"missing.xml\": cannot be read: No such file or directory; nothing written"},
      {"vast.json", "the result would reach 256000000000000 pixels, more than the 268435456 this tool makes; "
                    "nothing written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.atlas);
    const RunResult run = Run({"--from-atlas", c.atlas, "a.png", "b.png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "\"a.png\": " + std::string(c.line) + "\n\"b.png\": " + c.line + "\n");
    EXPECT_FALSE(fs::exists(dir / "a_result.png"));
  }
}

} // namespace
} // namespace test

namespace test {
namespace {

// Long sprites pack tighter turned: written with --rotate in every readable
// format and read back, each sprite is its old self pixel for pixel; and
// the JSON read as PixiJS and Phaser read it (a rotated "frame" covers h x w
// pixels, stored turned clockwise, turned back counter-clockwise: the
// sprite's top left corner is the stored rectangle's top right, its bottom
// left the rectangle's top left, as Phaser's Frame.updateUVsInverted maps
// them) gives the same pixels.
TEST_F(FromAtlas, RotatedAtlasesGiveEverySpriteBack)
{
  Image sheet = MakeImage(60, 40, MAGENTA);
  Paint(sheet, 1, 1, 30, 3, 1);
  Paint(sheet, 1, 6, 3, 30, 2);
  Paint(sheet, 8, 6, 25, 4, 3);
  Paint(sheet, 8, 12, 4, 20, 4);
  Paint(sheet, 36, 1, 20, 5, 5);
  Paint(sheet, 40, 10, 6, 6, 6);
  EncodePng(dir / "sheet.png", sheet);
  ASSERT_EQ(Run({"--split", "sheet.png"}).status, 0);
  const std::map<std::string, Image> sprites = SplitFiles(dir.path());
  ASSERT_EQ(sprites.size(), 6u);
  for (const auto& [format, file] : READABLE) {
    SCOPED_TRACE(format);
    const std::string packed = std::string("packed_") + format;
    const RunResult write = Run({"--out", packed, "--layout", "packed", "--pad", "0", "--rotate", "--format", format,
                                 "sheet.png"});
    ASSERT_EQ(write.status, 0) << write.err;
    const std::string text = ReadFileBytes(dir / packed / file);
    EXPECT_TRUE(text.find("\"rotated\": true") != std::string::npos || text.find("rotate: true") != std::string::npos ||
                text.find("rotated=\"true\"") != std::string::npos)
        << text;
    const RunResult read = TakeApart(packed + "/" + file, packed + "/sheet_result.png", std::string("back_") + format);
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(SplitFiles(dir / ("back_" + std::string(format))), sprites);
  }

  const auto atlas = JsonReader(ReadFileBytes(dir / "packed_json-hash" / "sheet_result.json")).Parse();
  ASSERT_TRUE(atlas);
  const Image page = DecodePng(dir / "packed_json-hash" / "sheet_result.png");
  int turned = 0;
  for (const auto& [name, entry] : (*atlas)["frames"].members) {
    const Json& f = entry["frame"];
    const int x = f.Int("x"), y = f.Int("y"), w = f.Int("w"), h = f.Int("h");
    const bool rotated = entry["rotated"].boolean;
    turned += rotated;
    Image sprite = MakeImage(w, h, 0);
    for (int sy = 0; sy < h; ++sy)
      for (int sx = 0; sx < w; ++sx)
        sprite.argb[static_cast<size_t>(sy) * w + sx] = rotated ? page.at(x + h - 1 - sy, y + sx) : page.at(x + sx, y + sy);
    EXPECT_EQ(sprite, sprites.at(name + ".png")) << name;
  }
  EXPECT_GT(turned, 0);
}

} // namespace
} // namespace test

namespace test {
namespace {

// Each frame tag as "name from-to direction", in order.
std::vector<std::string> FrameTags(const std::string& asepriteJson)
{
  const auto atlas = JsonReader(asepriteJson).Parse();
  EXPECT_TRUE(atlas);
  std::vector<std::string> tags;
  if (atlas)
    for (const Json& tag : (*atlas)["meta"]["frameTags"].items)
      tags.push_back(tag["name"].text + " " + std::to_string(tag.Int("from")) + "-" + std::to_string(tag.Int("to")) +
                     " " + tag["direction"].text);
  return tags;
}

// Each animation of a JSON atlas as "name: frame frame ...", in order.
std::vector<std::string> JsonAnimations(const std::string& json)
{
  const auto atlas = JsonReader(json).Parse();
  EXPECT_TRUE(atlas);
  std::vector<std::string> animations;
  if (atlas)
    for (const auto& [name, frames] : (*atlas)["animations"].members) {
      animations.push_back(name + ":");
      for (const Json& frame : frames.items)
        animations.back() += " " + frame.text;
    }
  return animations;
}

std::string Utf16Le(std::u16string_view text)
{
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text)
    bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  return bytes;
}

std::string Utf16Be(std::u16string_view text)
{
  std::string bytes = "\xFE\xFF";
  for (char16_t unit : text)
    bytes += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  return bytes;
}

// The plain-text atlas and JSON or XML saved as UTF-16 or with a UTF-8 byte
// order mark cut the frames they name, under their names.
TEST_F(FromAtlas, PlainTextAndUtf16AtlasesCutTheirFrames)
{
  Image sheet = MakeImage(16, 8, MAGENTA);
  Paint(sheet, 1, 1, 5, 6, 1);
  Paint(sheet, 9, 0, 7, 3, 2);
  EncodePng(dir / "sheet.png", sheet);
  const struct {
    const char* file;
    std::string text;
  } atlases[] = {
      {"plain.txt", "left = 1 1 5 6\r\nright = 9 0 7 3\r\n"},
      {"utf16le.json", Utf16Le(u"{\"frames\": {\"left\": {\"frame\": {\"x\": 1, \"y\": 1, \"w\": 5, \"h\": 6}},"
                               u" \"right\": {\"frame\": {\"x\": 9, \"y\": 0, \"w\": 7, \"h\": 3}}}}")},
      {"utf16be.xml", Utf16Be(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<TextureAtlas imagePath=\"sheet.png\">"
                              u"<SubTexture name=\"left\" x=\"1\" y=\"1\" width=\"5\" height=\"6\"/>"
                              u"<SubTexture name=\"right\" x=\"9\" y=\"0\" width=\"7\" height=\"3\"/></TextureAtlas>")},
      {"bom.json", "\xEF\xBB\xBF{\"frames\": [{\"filename\": \"left\", \"frame\": {\"x\": 1, \"y\": 1, \"w\": 5, \"h\": 6}},"
                   " {\"filename\": \"right\", \"frame\": {\"x\": 9, \"y\": 0, \"w\": 7, \"h\": 3}}]}"},
  };
  for (const auto& atlas : atlases) {
    SCOPED_TRACE(atlas.file);
    WriteFileBytes(dir / atlas.file, atlas.text);
    const std::string out = std::string("out_") + atlas.file;
    const RunResult run = TakeApart(atlas.file, "sheet.png", out);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Bild \"sheet.png\" (1)\r\nsx: 1, sy: 1, ex: 5, ey: 6\r\nsx: 9, sy: 0, ex: 15, ey: 2\r\n");
    const std::map<std::string, Image> expected = {{"left.png", Crop(sheet, 1, 1, 5, 6)},
                                                   {"right.png", Crop(sheet, 9, 0, 7, 3)}};
    EXPECT_EQ(SplitFiles(dir / out), expected);
  }
}

// Animations spanning pages are written in Phaser's multi-atlas form; read
// back, each page image takes its texture and every sprite comes back under
// its name.
TEST_F(FromAtlas, MultiAtlasGivesEveryPageItsFramesBack)
{
  Image sheet = MakeImage(40, 24, MAGENTA);
  Paint(sheet, 1, 1, 8, 8, 1);
  Paint(sheet, 12, 1, 6, 8, 2);
  Paint(sheet, 1, 13, 8, 7, 3);
  Paint(sheet, 14, 12, 8, 8, 4);
  Paint(sheet, 30, 14, 3, 5, 5);
  EncodePng(dir / "sheet.png", sheet);
  ASSERT_EQ(Run({"--out", "sprites", "--split", "sheet.png"}).status, 0);
  const std::map<std::string, Image> sprites = SplitFiles(dir / "sprites");
  ASSERT_EQ(sprites.size(), 5u);

  // Each frame keeps its own box, so that it comes back as its sprite.
  const RunResult write = Run({"--out", "multi", "--layout", "packed", "--rotate", "--max-size", "16x16",
                               "--animations", "rows", "--align", "none", "--json", "sheet.png"});
  ASSERT_EQ(write.status, 0) << write.err;
  const std::string json = ReadFileBytes(dir / "multi" / "sheet_result.json");
  ASSERT_EQ(json.rfind("{\n  \"textures\": [", 0), 0u) << json;
  ASSERT_TRUE(fs::exists(dir / "multi" / "sheet_result_1.png"));
  std::vector<std::string> args = {"--out", "back", "--split", "--from-atlas", "multi/sheet_result.json"};
  for (const auto& entry : fs::directory_iterator(dir / "multi"))
    if (entry.path().extension() == ".png")
      args.push_back("multi/" + entry.path().filename().string());
  const RunResult read = Run(args);
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(SplitFiles(dir / "back"), sprites);
}

// Aseprite's frame tags become the animations with --animations, in the
// order and direction they are given; formats other than Aseprite's list
// their frames in order. Without --animations they are left as before.
TEST_F(FromAtlas, FrameTagsBecomeAnimations)
{
  Image sheet = MakeImage(12, 4, MAGENTA);
  for (int i = 0; i < 3; ++i)
    Paint(sheet, i * 4, 0, 4, 4, static_cast<uint32_t>(i + 1));
  EncodePng(dir / "hero.png", sheet);
  WriteFileBytes(dir / "hero.json", R"({"frames": [
      {"filename": "hero 0.aseprite", "frame": {"x": 0, "y": 0, "w": 4, "h": 4}, "duration": 100},
      {"filename": "hero 1.aseprite", "frame": {"x": 4, "y": 0, "w": 4, "h": 4}, "duration": 100},
      {"filename": "hero 2.aseprite", "frame": {"x": 8, "y": 0, "w": 4, "h": 4}, "duration": 100}],
    "meta": {"image": "hero.png", "frameTags": [
      {"name": "swing", "from": 0, "to": 2, "direction": "pingpong"},
      {"name": "back", "from": 1, "to": 2, "direction": "reverse"},
      {"name": "still", "from": 0, "to": 0}]}})");
  const RunResult run = Run({"--out", "tags", "--from-atlas", "hero.json", "--animations", "rows", "--json",
                             "--format", "aseprite", "--format", "libgdx", "hero.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FrameTags(ReadFileBytes(dir / "tags" / "hero_result_aseprite.json")),
            (std::vector<std::string>{"swing 0-2 pingpong", "back 1-2 reverse", "still 0-0 forward"}));
  EXPECT_EQ(JsonAnimations(ReadFileBytes(dir / "tags" / "hero_result.json")),
            (std::vector<std::string>{"swing: hero 0.aseprite hero 1.aseprite hero 2.aseprite",
                                      "back: hero 1.aseprite hero 2.aseprite", "still: hero 0.aseprite"}));
  // A frame in several tags is a libGDX region of the first.
  const std::string libgdx = ReadFileBytes(dir / "tags" / "hero_result.atlas");
  for (const char* region : {"swing\n  rotate: false\n  xy: 0, 0", "swing\n  rotate: false\n  xy: 5, 0",
                             "swing\n  rotate: false\n  xy: 10, 0"})
    EXPECT_NE(libgdx.find(region), std::string::npos) << region << "\n" << libgdx;

  const RunResult plain = Run({"--out", "plain", "--from-atlas", "hero.json", "--json", "hero.png"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(ReadFileBytes(dir / "plain" / "hero_result.json").find("\"animations\""), std::string::npos);
}

// The tool's own Aseprite JSON, read back with --animations, gives the same
// frame tags.
TEST_F(FromAtlas, AsepriteRoundTripKeepsItsTags)
{
  Image sheet = MakeImage(30, 20, MAGENTA);
  for (int i = 0; i < 3; ++i)
    Paint(sheet, 1 + i * 9, 1, 6, 7, static_cast<uint32_t>(i + 1));
  for (int i = 0; i < 2; ++i)
    Paint(sheet, 2 + i * 10, 12, 5, 6, static_cast<uint32_t>(i + 7));
  EncodePng(dir / "sheet.png", sheet);
  ASSERT_EQ(Run({"--out", "first", "--animations", "rows", "--animation-names", "walk,jump", "--format", "aseprite",
                 "sheet.png"})
                .status,
            0);
  const std::string first = ReadFileBytes(dir / "first" / "sheet_result_aseprite.json");
  ASSERT_EQ(FrameTags(first), (std::vector<std::string>{"walk 0-2 forward", "jump 3-4 forward"}));
  const RunResult again = Run({"--out", "second", "--from-atlas", "first/sheet_result_aseprite.json", "--animations",
                               "rows", "--format", "aseprite", "first/sheet_result.png"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(FrameTags(ReadFileBytes(dir / "second" / "sheet_result_result_aseprite.json")), FrameTags(first));
}

// The tool reads back its own atlases of a sheet of 65,536 sprites (each
// JSON form about 19 MB): every frame lands where the first run put it.
TEST_F(FromAtlas, LargeAtlasesOfItsOwnReadBack)
{
  Image sheet = MakeImage(512, 512, MAGENTA);
  Paint(sheet, 0, 0, 512, 512, 7);
  EncodePng(dir / "sheet.png", sheet);
  ASSERT_EQ(Run({"--grid", "2x2", "--layout", "packed", "--format", "json-hash", "--format", "json-array",
                 "sheet.png"})
                .status,
            0);
  const Image packed = DecodePng(dir / "sheet_result.png");
  for (const char* atlas : {"sheet_result.json", "sheet_result_array.json"}) {
    SCOPED_TRACE(atlas);
    ASSERT_GT(fs::file_size(dir / atlas), 16u << 20);
    const RunResult run = Run({"--out", std::string("again_") + atlas, "--layout", "packed", "--json",
                               "--from-atlas", atlas, "sheet_result.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(DecodePng(dir / (std::string("again_") + atlas) / "sheet_result_result.png").argb, packed.argb);
  }
}

} // namespace
} // namespace test
