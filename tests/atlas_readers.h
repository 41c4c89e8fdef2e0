/*
 * Reduces the text of five export formats to one shape, an image name and a list of named
 * rectangles, so that a test can check them all against the same values. JSON and XML go through
 * full parsers, while the libGDX, CSS and Godot texts are matched against the exact layout
 * expected of them. The functions share no state. A wrong layout shows as a failed expectation in
 * the calling test, or as an exception where a number or field cannot be read.
 */
#pragma once
// Each atlas format read back as its engine reads it, just far enough for
// the tests: every frame's name and rectangle, and the page's image.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>

#include "tests/godot_text.h"
#include "tests/test_support.h"

namespace test {

// A format's numbers as stored: nothing is swapped for turned frames and no trimming is undone.
struct Region {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Region&) const = default;
};

// The image stays empty if a reader finds none, so a test comparing it notices.
struct ReadBack {
  std::string image;
  std::vector<Region> regions;
};

// Throws when the text does not start with a number, and ignores what follows the digits. The CSS
// reader uses this to pass "16px" and get 16.
inline int Int(const std::string& text)
{
  return std::stoi(text);
}

inline ReadBack ReadJson(const std::string& text, bool array)
{
  const auto atlas = nlohmann::json::parse(text); // throws on invalid UTF-8
  // The parsed value is const, so a key that is looked up must exist; nothing is added for a
  // missing one.
  ReadBack back{atlas["meta"]["image"], {}};
  auto add = [&](const std::string& name, const nlohmann::json& f) {
    back.regions.push_back({name, f["frame"]["x"], f["frame"]["y"], f["frame"]["w"], f["frame"]["h"]});
  };
  // In an array the name is a field of the frame, in an object it is the key. Objects keep their
  // keys sorted in this library, so their regions come in order of name, not of the text.
  if (array)
    for (const auto& f : atlas["frames"])
      add(f["filename"], f);
  else
    for (const auto& [name, f] : atlas["frames"].items())
      add(name, f);
  return back;
}

// Python's XML parser, which refuses anything that is not well-formed.
inline ReadBack ReadStarling(const fs::path& file)
{
  // The script prints the image on the first line, then a line for each SubTexture with tabs
  // between fields. Writing encoded bytes keeps names independent of the locale.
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
    // A line with too few fields makes at() throw rather than read past the end.
    back.regions.push_back({f.at(0), Int(f.at(1)), Int(f.at(2)), Int(f.at(3)), Int(f.at(4))});
  }
  return back;
}

// As libGDX reads it: trimmed lines, a line with a colon is a field.
inline ReadBack ReadLibGdx(const std::string& text)
{
  ReadBack back;
  std::istringstream lines(text);
  std::string line;
  // The text must begin with an empty line, with the image name on the second.
  std::getline(lines, line);
  EXPECT_EQ(line, "");
  std::getline(lines, back.image);
  std::smatch m;
  while (std::getline(lines, line)) {
    // Any later line without a colon starts a region, even an empty one, so this suits atlases of
    // a single page.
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
inline std::string CssUnescape(const std::string& text)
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
    // The digits give one byte: "\3A " becomes a colon. A backslash without digits makes stoi
    // throw.
    out += static_cast<char>(std::stoi(text.substr(i + 1, end - i - 1), nullptr, 16));
    i = end; // the space
  }
  return out;
}

inline ReadBack ReadCss(const std::string& text)
{
  ReadBack back;
  const std::regex rule(
      R"re(\.((?:[^ \\]|\\[0-9A-F]+ )+) \{ background: url\("((?:[^"\\]|\\[0-9A-F]+ )*)"\) no-repeat (0|-\d+px) (0|-\d+px); width: (\d+)px; height: (\d+)px; \}\n)re");
  // CSS moves the sheet left and up, so "-16px" stands for x = 16.
  auto offset = [](const std::string& v) { return v == "0" ? 0 : Int(v.substr(1)); };
  size_t consumed = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), rule), end; it != end; ++it) {
    const std::smatch& m = *it;
    // Each rule has to start where the last one ended; with the check after the loop, no text can
    // go unmatched.
    EXPECT_EQ(static_cast<size_t>(m.position(0)), consumed);
    consumed += static_cast<size_t>(m.length(0));
    back.image = CssUnescape(m[2]);
    back.regions.push_back({CssUnescape(m[1]), offset(m[3]), offset(m[4]), Int(m[5]), Int(m[6])});
  }
  EXPECT_EQ(consumed, text.size());
  return back;
}

inline ReadBack ReadGodot(const std::string& text)
{
  ReadBack back;
  std::smatch m;
  EXPECT_EQ(text.rfind("[gd_resource type=\"SpriteFrames\" load_steps=", 0), 0u);
  // Adds one capture group wherever it is inserted, which the group numbers below count on.
  const std::string quoted = R"re("((?:[^"\\]|\\.)*)")re";
  if (std::regex_search(text, m, std::regex("\\[ext_resource type=\"Texture2D\" path=" + quoted + " id=\"1\"\\]")))
    back.image = GodotUnescape(m[1]);
  const std::regex sub("\\[sub_resource type=\"AtlasTexture\" id=\"AtlasTexture_(\\d+)\"\\]\nresource_name = " +
                       quoted + "\natlas = ExtResource\\(\"1\"\\)\nregion = Rect2\\((\\d+), (\\d+), (\\d+), (\\d+)\\)\n");
  for (std::sregex_iterator it(text.begin(), text.end(), sub), end; it != end; ++it) {
    const std::smatch& s = *it;
    // The ids have to count up from 0 without a gap, in the order of the regions.
    EXPECT_EQ(Int(s[1]), static_cast<int>(back.regions.size()));
    back.regions.push_back({GodotUnescape(s[2]), Int(s[3]), Int(s[4]), Int(s[5]), Int(s[6])});
    // The animation plays the frames in order.
    EXPECT_NE(text.find("\"texture\": SubResource(\"AtlasTexture_" + s[1].str() + "\")"), std::string::npos);
  }
  return back;
}

} // namespace test
