// Every atlas format written for a small sheet with an awkward name and read
// back by a reader of its own: each frame's name, and its rectangle checked
// against the result image and the sheet.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>

#include "core/atlas/utf8_text.h"
#include "tests/atlas_readers.h"
#include "tests/test_support.h"

namespace test {
namespace {

// Draws small sheets, runs the installed tool on them and compares the files it writes. In the
// first test the JSON hash atlas is the reference: its frames are checked pixel for pixel against
// the sheet, then what each format's reader returns has to match those regions and the page's
// image name. The second test compares the bytes of two runs. The last calls ValidUtf8 directly,
// without running the tool.
constexpr uint32_t MAGENTA = 0xFFFF00FF;
// Quotes, markup, spaces and a letter past ASCII (colons and backslashes
// separate folders in the tool's paths).
const std::string BASE = "q\"b\" <&> '\xC3\xA9";

TEST(AtlasFormats, EveryFormatReadsBackToTheFramesOfTheImage)
{
  TempDir dir;
  const fs::path tool = InstallTool(dir.path());
  Image sheet = MakeImage(24, 14, MAGENTA);
  // Each box is x, y, width, height. Two magenta columns separate neighbours (the first covers x 1
  // to 3, the second starts at 6), so they stay four sprites.
  const int boxes[][4] = {{1, 1, 3, 5}, {6, 2, 4, 9}, {12, 3, 2, 5}, {16, 1, 7, 2}};
  uint32_t colour = 0xFF102030;
  // All 75 pixels get different colours, so a frame that is shifted or swapped with another cannot
  // match its crop by chance.
  for (const auto& b : boxes)
    for (int y = b[1]; y < b[1] + b[3]; ++y)
      for (int x = b[0]; x < b[0] + b[2]; ++x)
        sheet.argb[static_cast<size_t>(y) * 24 + x] = colour += 0x010203;
  EncodePng(dir / (BASE + ".png"), sheet);
  RunOptions options;
  options.closeInput = true;
  const RunResult run = RunProgram(tool,
                                   {"--quiet", "--background", "255,0,255", "--layout", "packed", "--pad", "1",
                                    "--json", "--format", "json-array", "--format", "godot", "--format", "libgdx",
                                    "--format", "starling", "--format", "css", BASE + ".png"},
                                   options);
  ASSERT_EQ(run.status, 0) << run.err;

  const std::string page = BASE + "_result";
  const Image result = DecodePng(dir / (page + ".png"));
  const auto hash = nlohmann::json::parse(ReadFileBytes(dir / (page + ".json")));
  std::vector<Region> expected;
  // items() walks the keys in sorted order, and the numbers are zero-padded, so expected runs in
  // frame order. The vector comparisons below depend on that order.
  for (const auto& [name, f] : hash["frames"].items()) {
    const Region r{name, f["frame"]["x"], f["frame"]["y"], f["frame"]["w"], f["frame"]["h"]};
    const auto& s = f["sheetRect"];
    EXPECT_EQ(Crop(result, r.x, r.y, r.w, r.h), Crop(sheet, s["x"], s["y"], s["w"], s["h"])) << name;
    expected.push_back(r);
  }
  // Stops the test here on a wrong count, since the next line indexes expected.
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(expected[0].name, BASE + "_0000");

  struct Case {
    const char* format;
    ReadBack back;
    const std::vector<Region>& regions;
    std::string image;
  };
  const Case cases[] = {
      {"json-hash", ReadJson(ReadFileBytes(dir / (page + ".json")), false), expected, page + ".png"},
      {"json-array", ReadJson(ReadFileBytes(dir / (page + "_array.json")), true), expected, page + ".png"},
      {"starling", ReadStarling(dir / (page + ".xml")), expected, page + ".png"},
      {"libgdx", ReadLibGdx(ReadFileBytes(dir / (page + ".atlas"))), expected, page + ".png"},
      {"css", ReadCss(ReadFileBytes(dir / (page + ".css"))), expected, page + ".png"},
      {"godot", ReadGodot(ReadFileBytes(dir / (page + ".tres"))), expected, page + ".png"},
  };
  // Checked on the raw text as well: the quotes must be escaped, while the accented letter stays
  // as its two UTF-8 bytes.
  EXPECT_NE(ReadFileBytes(dir / (page + ".tres")).find("\"name\": &\"q\\\"b\\\" <&> '\xC3\xA9\""), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(c.back.image, c.image);
    EXPECT_EQ(c.back.regions, c.regions);
  }
}

TEST(AtlasFormats, JsonStaysASynonymOfJsonHash)
{
  TempDir dir;
  const fs::path tool = InstallTool(dir.path());
  EncodePng(dir / "s.png", MakeImage(3, 2, 0xFF000000));
  RunOptions options;
  options.closeInput = true;
  ASSERT_EQ(RunProgram(tool, {"--quiet", "-b", "255,0,255", "--json", "s.png"}, options).status, 0);
  // Both runs use the same result name, so the first run's bytes are kept before the second
  // starts.
  const std::string json = ReadFileBytes(dir / "s_result.json");
  ASSERT_EQ(RunProgram(tool, {"--quiet", "-b", "255,0,255", "--format", "json-hash", "s.png"}, options).status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "s_result.json"), json);
}

TEST(Utf8Text, StrayBytesBecomeReplacementCharacters)
{
  const std::string R = "\xEF\xBF\xBD";
  // Each byte outside a well-formed sequence gives one U+FFFD, so the two bytes of a cut-off
  // character give two. Valid sequences of two, three and four bytes pass unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\x80z", "a" + R + "z"},          // a stray continuation byte
      {"\xC0\xAF", R + R},                 // an overlong '/'
      {"\xED\xA0\x80", R + R + R},         // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R}, // past U+10FFFF
      {"x\xE2\x82", "x" + R + R},          // cut off
  };
  for (const auto& [bytes, text] : cases)
    EXPECT_EQ(ValidUtf8(bytes), text);
}

} // namespace
} // namespace test
