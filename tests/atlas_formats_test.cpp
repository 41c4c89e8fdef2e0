// Every atlas format written for a small sheet with an awkward name and read
// back by a reader of its own: each frame's name, and its rectangle checked
// against the result image and the sheet.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>

#include "app/utf8_text.h"
#include "tests/test_support.h"

namespace test {
namespace {

constexpr uint32_t MAGENTA = 0xFFFF00FF;
// Quotes, markup, spaces and a letter past ASCII (colons and backslashes
// separate folders in the tool's paths).
const std::string BASE = "q\"b\" <&> '\xC3\xA9";

struct Region {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Region&) const = default;
};

struct ReadBack {
  std::string image;
  std::vector<Region> regions;
};

int Int(const std::string& text)
{
  return std::stoi(text);
}

ReadBack ReadJson(const std::string& text, bool array)
{
  const auto atlas = nlohmann::json::parse(text); // throws on invalid UTF-8
  ReadBack back{atlas["meta"]["image"], {}};
  auto add = [&](const std::string& name, const nlohmann::json& f) {
    back.regions.push_back({name, f["frame"]["x"], f["frame"]["y"], f["frame"]["w"], f["frame"]["h"]});
  };
  if (array)
    for (const auto& f : atlas["frames"])
      add(f["filename"], f);
  else
    for (const auto& [name, f] : atlas["frames"].items())
      add(name, f);
  return back;
}

// Python's XML parser, which refuses anything that is not well-formed.
ReadBack ReadStarling(const fs::path& file)
{
  const RunResult run = RunProgram("python3", {"-c", R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "TextureAtlas"
out = [root.get("imagePath")]
for s in root.findall("SubTexture"):
    out.append("\t".join([s.get("name"), s.get("x"), s.get("y"), s.get("width"), s.get("height")]))
sys.stdout.buffer.write("\n".join(out).encode("utf-8"))
)", file.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  ReadBack back;
  std::istringstream lines(run.out);
  std::getline(lines, back.image);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');)
      f.push_back(field);
    back.regions.push_back({f.at(0), Int(f.at(1)), Int(f.at(2)), Int(f.at(3)), Int(f.at(4))});
  }
  return back;
}

// As libGDX reads it: trimmed lines, a line with a colon is a field.
ReadBack ReadLibGdx(const std::string& text)
{
  ReadBack back;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "");
  std::getline(lines, back.image);
  std::smatch m;
  while (std::getline(lines, line)) {
    if (line.find(':') == std::string::npos)
      back.regions.push_back({line});
    else if (!back.regions.empty() && std::regex_match(line, m, std::regex(R"(  xy: (\d+), (\d+))")))
      back.regions.back().x = Int(m[1]), back.regions.back().y = Int(m[2]);
    else if (!back.regions.empty() && std::regex_match(line, m, std::regex(R"(  size: (\d+), (\d+))")))
      back.regions.back().w = Int(m[1]), back.regions.back().h = Int(m[2]);
  }
  return back;
}

// CSS escapes: a backslash and hex digits ended by one space.
std::string CssUnescape(const std::string& text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])))
      ++end;
    out += static_cast<char>(std::stoi(text.substr(i + 1, end - i - 1), nullptr, 16));
    i = end; // the space
  }
  return out;
}

ReadBack ReadCss(const std::string& text)
{
  ReadBack back;
  const std::regex rule(
      R"re(\.((?:[^ \\]|\\[0-9A-F]+ )+) \{ background: url\("((?:[^"\\]|\\[0-9A-F]+ )*)"\) no-repeat (0|-\d+px) (0|-\d+px); width: (\d+)px; height: (\d+)px; \}\n)re");
  auto offset = [](const std::string& v) { return v == "0" ? 0 : Int(v.substr(1)); };
  size_t consumed = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), rule), end; it != end; ++it) {
    const std::smatch& m = *it;
    EXPECT_EQ(static_cast<size_t>(m.position(0)), consumed);
    consumed += static_cast<size_t>(m.length(0));
    back.image = CssUnescape(m[2]);
    back.regions.push_back({CssUnescape(m[1]), offset(m[3]), offset(m[4]), Int(m[5]), Int(m[6])});
  }
  EXPECT_EQ(consumed, text.size());
  return back;
}

std::string GodotUnescape(const std::string& text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    out += text[i] == '\\' ? text[++i] : text[i];
  return out;
}

ReadBack ReadGodot(const std::string& text)
{
  ReadBack back;
  std::smatch m;
  EXPECT_EQ(text.rfind("[gd_resource type=\"SpriteFrames\" load_steps=", 0), 0u);
  const std::string quoted = R"re("((?:[^"\\]|\\.)*)")re";
  if (std::regex_search(text, m, std::regex("\\[ext_resource type=\"Texture2D\" path=" + quoted + " id=\"1\"\\]")))
    back.image = GodotUnescape(m[1]);
  const std::regex sub("\\[sub_resource type=\"AtlasTexture\" id=\"AtlasTexture_(\\d+)\"\\]\nresource_name = " +
                       quoted + "\natlas = ExtResource\\(\"1\"\\)\nregion = Rect2\\((\\d+), (\\d+), (\\d+), (\\d+)\\)\n");
  for (std::sregex_iterator it(text.begin(), text.end(), sub), end; it != end; ++it) {
    const std::smatch& s = *it;
    EXPECT_EQ(Int(s[1]), static_cast<int>(back.regions.size()));
    back.regions.push_back({GodotUnescape(s[2]), Int(s[3]), Int(s[4]), Int(s[5]), Int(s[6])});
    // The animation plays the frames in order.
    EXPECT_NE(text.find("\"texture\": SubResource(\"AtlasTexture_" + s[1].str() + "\")"), std::string::npos);
  }
  EXPECT_NE(text.find("\"name\": &\"q\\\"b\\\" <&> '\xC3\xA9\""), std::string::npos);
  return back;
}

TEST(AtlasFormats, EveryFormatReadsBackToTheFramesOfTheImage)
{
  TempDir dir;
  const fs::path tool = InstallTool(dir.path());
  Image sheet = MakeImage(24, 14, MAGENTA);
  const int boxes[][4] = {{1, 1, 3, 5}, {6, 2, 4, 9}, {12, 3, 2, 5}, {16, 1, 7, 2}};
  uint32_t colour = 0xFF102030;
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
  for (const auto& [name, f] : hash["frames"].items()) {
    const Region r{name, f["frame"]["x"], f["frame"]["y"], f["frame"]["w"], f["frame"]["h"]};
    const auto& s = f["sheetRect"];
    EXPECT_EQ(Crop(result, r.x, r.y, r.w, r.h), Crop(sheet, s["x"], s["y"], s["w"], s["h"])) << name;
    expected.push_back(r);
  }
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
  const std::string json = ReadFileBytes(dir / "s_result.json");
  ASSERT_EQ(RunProgram(tool, {"--quiet", "-b", "255,0,255", "--format", "json-hash", "s.png"}, options).status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "s_result.json"), json);
}

TEST(Utf8Text, StrayBytesBecomeReplacementCharacters)
{
  const std::string R = "\xEF\xBF\xBD";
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
