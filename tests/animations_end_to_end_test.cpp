// Rows of sprites as animations, written in every format that carries them
// and read back by a reader of each format's own: the frames an engine
// would play for each animation, in order, checked by their pixels.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/godot_text.h"
#include "tests/test_support.h"

namespace test {
namespace {

constexpr uint32_t MAGENTA = 0xFFFF00FF;

using Json = nlohmann::ordered_json;

// A frame as an engine finds it: the page image it lies on and its place.
struct Region {
  std::string image;
  int x = 0, y = 0, w = 0, h = 0;
};

// Each animation's frames in the order the engine plays them.
using Animations = std::map<std::string, std::vector<Region>>;

Region JsonRegion(const std::string& image, const Json& f)
{
  return {image, f["frame"]["x"], f["frame"]["y"], f["frame"]["w"], f["frame"]["h"]};
}

// PixiJS and Phaser: "animations" lists frame names; the frames are a hash,
// an array, or per page in a "textures" array.
Animations ReadJson(const std::string& text)
{
  const Json atlas = Json::parse(text);
  std::map<std::string, Region> byName;
  auto add = [&](const std::string& image, const Json& frames) {
    if (frames.is_array())
      for (const Json& f : frames)
        byName[f["filename"]] = JsonRegion(image, f);
    else
      for (const auto& [name, f] : frames.items())
        byName[name] = JsonRegion(image, f);
  };
  if (atlas.contains("textures"))
    for (const Json& texture : atlas["textures"])
      add(texture["image"], texture["frames"]);
  else
    add(atlas["meta"]["image"], atlas["frames"]);
  Animations animations;
  for (const auto& [name, frames] : atlas["animations"].items())
    for (const Json& frame : frames)
      animations[name].push_back(byName.at(frame));
  return animations;
}

// Aseprite's sprite-sheet JSON, held to the fields its export documents:
// every frame's frame, rotated, trimmed, spriteSourceSize, sourceSize and
// duration; meta's frameTags with name, from, to and direction.
Animations ReadAseprite(const std::string& text, int durationMs)
{
  const Json atlas = Json::parse(text);
  const std::set<std::string> frameFields = {"frame", "rotated", "trimmed", "spriteSourceSize", "sourceSize",
                                             "duration"};
  std::vector<Json> frames;
  for (const auto& [key, f] : atlas["frames"].items()) {
    EXPECT_EQ(key, std::to_string(frames.size())); // keyed by number, as Phaser looks them up
    std::set<std::string> fields;
    for (const auto& [field, value] : f.items())
      fields.insert(field);
    EXPECT_EQ(fields, frameFields);
    EXPECT_EQ(f["duration"], durationMs);
    frames.push_back(f);
  }
  const Json& meta = atlas["meta"];
  for (const char* field : {"app", "version", "image", "format", "size", "scale", "frameTags", "layers", "slices"})
    EXPECT_TRUE(meta.contains(field)) << field;
  EXPECT_EQ(meta["size"].size(), 2u);
  Animations animations;
  for (const Json& tag : meta["frameTags"]) {
    EXPECT_EQ(tag.size(), 4u);
    EXPECT_EQ(tag["direction"], "forward");
    for (int i = tag["from"]; i <= tag["to"].get<int>(); ++i)
      animations[tag["name"]].push_back(JsonRegion(meta["image"], frames.at(static_cast<size_t>(i))));
  }
  return animations;
}

// Godot 4's SpriteFrames: textures by id, an AtlasTexture per frame naming
// its texture and region, and the animations' frames, speed and loop.
struct GodotFrames {
  Animations animations;
  std::map<std::string, std::string> speeds;
  std::vector<std::string> durations;
  bool loops = true;
};

GodotFrames ReadGodot(const std::string& text)
{
  GodotFrames back;
  const std::string quoted = R"re("((?:[^"\\]|\\.)*)")re";
  std::map<std::string, std::string> textures;
  const std::regex ext("\\[ext_resource type=\"Texture2D\" path=" + quoted + " id=\"(\\d+)\"\\]");
  for (std::sregex_iterator it(text.begin(), text.end(), ext), end; it != end; ++it)
    textures[(*it)[2]] = GodotUnescape((*it)[1]);
  std::map<std::string, Region> subs;
  const std::regex sub(R"re(\[sub_resource type="AtlasTexture" id="(\w+)"\]\nresource_name = )re" + quoted +
                       R"re(\natlas = ExtResource\("(\d+)"\)\nregion = Rect2\((\d+), (\d+), (\d+), (\d+)\)\n)re");
  for (std::sregex_iterator it(text.begin(), text.end(), sub), end; it != end; ++it) {
    const std::smatch& m = *it;
    subs[m[1]] = {textures.at(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])};
  }
  const size_t resource = text.find("[resource]\nanimations = [");
  EXPECT_NE(resource, std::string::npos);
  const std::string animations = text.substr(resource);
  const std::regex animation(
      R"re(\{\n"frames": \[([\s\S]*?)\],\n"loop": (true|false),\n"name": &)re" + quoted +
      R"re(,\n"speed": ([0-9.]+)\n\})re");
  const std::regex frame(R"re(\{\n"duration": ([0-9.]+),\n"texture": SubResource\("(\w+)"\)\n\})re");
  for (std::sregex_iterator it(animations.begin(), animations.end(), animation), end; it != end; ++it) {
    const std::smatch& a = *it;
    const std::string name = GodotUnescape(a[3]);
    back.speeds[name] = a[4];
    back.loops = back.loops && a[2] == "true";
    const std::string frames = a[1];
    for (std::sregex_iterator f(frames.begin(), frames.end(), frame); f != end; ++f) {
      back.durations.push_back((*f)[1]);
      back.animations[name].push_back(subs.at((*f)[2]));
    }
  }
  return back;
}

// libGDX: a blank line starts a page (its image, then its fields); a line
// without a colon starts a region. findRegions(name) gives the regions of
// that name with an index, by index.
Animations ReadLibGdx(const std::string& text)
{
  struct Named {
    Region region;
    std::string name;
    int index = -1;
  };
  std::vector<Named> regions;
  std::istringstream lines(text);
  std::string image;
  bool pageStarts = false;
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      pageStarts = true;
    } else if (pageStarts) {
      image = line;
      pageStarts = false;
    } else if (line.find(':') == std::string::npos) {
      Named named;
      named.region.image = image;
      named.name = line;
      regions.push_back(named);
    } else if (regions.empty() || line[0] != ' ') {
      continue; // a page's field
    } else if (std::regex_match(line, m, std::regex(R"(  xy: (\d+), (\d+))"))) {
      regions.back().region.x = std::stoi(m[1]), regions.back().region.y = std::stoi(m[2]);
    } else if (std::regex_match(line, m, std::regex(R"(  size: (\d+), (\d+))"))) {
      regions.back().region.w = std::stoi(m[1]), regions.back().region.h = std::stoi(m[2]);
    } else if (std::regex_match(line, m, std::regex(R"(  index: (-?\d+))"))) {
      regions.back().index = std::stoi(m[1]);
    }
  }
  std::stable_sort(regions.begin(), regions.end(), [](const Named& a, const Named& b) { return a.index < b.index; });
  Animations animations;
  for (const Named& r : regions)
    if (r.index >= 0)
      animations[r.name].push_back(r.region);
  return animations;
}

// Starling, read by Python's XML parser: getTextures(prefix) gives the
// sub-textures whose names start with prefix, sorted by name.
std::vector<std::pair<std::string, Region>> ReadStarling(const fs::path& file)
{
  const RunResult run = RunProgram("python3", {"-c", R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for s in root.findall("SubTexture"):
    print("\t".join([root.get("imagePath"), s.get("name"), s.get("x"), s.get("y"), s.get("width"), s.get("height")]))
)", file.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::pair<std::string, Region>> textures;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');)
      f.push_back(field);
    textures.push_back({f.at(1), {f.at(0), std::stoi(f.at(2)), std::stoi(f.at(3)), std::stoi(f.at(4)),
                                  std::stoi(f.at(5))}});
  }
  return textures;
}

Animations StarlingTextures(const std::vector<std::pair<std::string, Region>>& all,
                            const std::vector<std::string>& prefixes)
{
  std::vector<std::pair<std::string, Region>> sorted = all;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Animations animations;
  for (const std::string& prefix : prefixes)
    for (const auto& [name, region] : sorted)
      if (name.rfind(prefix + "_", 0) == 0)
        animations[prefix].push_back(region);
  return animations;
}

// Two rows, the top one jittered so that the cut takes it out of order.
struct Sprite {
  int x, y, w, h;
  uint32_t colour;
};
const std::vector<std::vector<Sprite>> ROWS = {
    {{1, 2, 6, 8, 0xFF200000}, {9, 0, 6, 9, 0xFF400000}, {17, 1, 6, 8, 0xFF600000}},
    {{1, 13, 7, 6, 0xFF002000}, {10, 12, 5, 7, 0xFF004000}},
};
const std::vector<std::string> NAMES = {"walk", "jump"};

class AnimationsTest : public ::testing::Test {
protected:
  TempDir dir;
  fs::path tool = InstallTool(dir.path());

  void SetUp() override
  {
    Image sheet = MakeImage(26, 21, MAGENTA);
    for (const auto& row : ROWS)
      for (const Sprite& s : row)
        for (int y = s.y; y < s.y + s.h; ++y)
          for (int x = s.x; x < s.x + s.w; ++x)
            sheet.argb[static_cast<size_t>(y) * sheet.width + x] = s.colour;
    EncodePng(dir / "hero.png", sheet);
  }

  RunResult Run(std::vector<std::string> args)
  {
    args.insert(args.begin(), {"--quiet", "-b", "255,0,255"});
    args.push_back("hero.png");
    RunOptions options;
    options.closeInput = true;
    return RunProgram(tool, args, options);
  }

  // Every animation plays its row's sprites left to right: each region
  // holds the sprite's pixels on the page it names.
  void ExpectRows(const Animations& animations)
  {
    ASSERT_EQ(animations.size(), ROWS.size());
    for (size_t r = 0; r < ROWS.size(); ++r) {
      SCOPED_TRACE(NAMES[r]);
      ASSERT_EQ(animations.count(NAMES[r]), 1u);
      const std::vector<Region>& frames = animations.at(NAMES[r]);
      ASSERT_EQ(frames.size(), ROWS[r].size());
      for (size_t i = 0; i < frames.size(); ++i) {
        const Region& f = frames[i];
        const Sprite& s = ROWS[r][i];
        ASSERT_TRUE(fs::exists(dir / f.image)) << f.image;
        EXPECT_EQ(Crop(DecodePng(dir / f.image), f.x, f.y, f.w, f.h), MakeImage(s.w, s.h, s.colour)) << i;
      }
    }
  }

  void ExpectEveryFormat(const std::string& page)
  {
    {
      SCOPED_TRACE("json-hash");
      ExpectRows(ReadJson(ReadFileBytes(dir / (page + ".json"))));
    }
    {
      SCOPED_TRACE("json-array");
      ExpectRows(ReadJson(ReadFileBytes(dir / (page + "_array.json"))));
    }
    {
      SCOPED_TRACE("godot");
      const GodotFrames godot = ReadGodot(ReadFileBytes(dir / (page + ".tres")));
      ExpectRows(godot.animations);
      EXPECT_EQ(godot.speeds, (std::map<std::string, std::string>{{"jump", "12.0"}, {"walk", "12.0"}}));
      EXPECT_EQ(godot.durations, std::vector<std::string>(5, "1.0"));
      EXPECT_TRUE(godot.loops);
    }
    {
      SCOPED_TRACE("libgdx");
      ExpectRows(ReadLibGdx(ReadFileBytes(dir / (page + ".atlas"))));
    }
  }
};

TEST_F(AnimationsTest, EveryFormatPlaysEachRowInOrder)
{
  const RunResult run = Run({"--animations", "rows", "--animation-names", "walk,jump", "--fps", "12", "--json",
                             "--format", "json-array", "--format", "aseprite", "--format", "godot", "--format",
                             "libgdx", "--format", "starling"});
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectEveryFormat("hero_result");
  {
    SCOPED_TRACE("aseprite");
    ExpectRows(ReadAseprite(ReadFileBytes(dir / "hero_result_aseprite.json"), 83)); // 1000 / 12 ms
  }
  {
    SCOPED_TRACE("starling");
    ExpectRows(StarlingTextures(ReadStarling(dir / "hero_result.xml"), NAMES));
  }
}

TEST_F(AnimationsTest, AnAnimationOverSeveralPagesStaysOne)
{
  // Pages of at most two sprites: the walk lies on two of them.
  const std::vector<std::string> args = {"--animations", "rows", "--animation-names", "walk,jump", "--fps", "12",
                                         "--layout", "rows", "--max-size", "16x9", "--json", "--format",
                                         "json-array", "--format", "godot", "--format", "libgdx", "--format",
                                         "starling"};
  const RunResult run = Run(args);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(fs::exists(dir / "hero_result_1.png"));
  ExpectEveryFormat("hero_result");
  // One file for every page, in the formats that hold them all; Starling
  // keeps a file per page, and its names go on across them.
  std::vector<std::pair<std::string, Region>> starling;
  for (int page = 0; fs::exists(dir / ("hero_result" + (page ? "_" + std::to_string(page) : "") + ".png")); ++page) {
    const std::string name = "hero_result" + (page ? "_" + std::to_string(page) : "");
    for (const char* ending : {".json", "_array.json", ".tres", ".atlas"})
      EXPECT_EQ(fs::exists(dir / (name + ending)), page == 0) << name << ending;
    const auto more = ReadStarling(dir / (name + ".xml"));
    starling.insert(starling.end(), more.begin(), more.end());
  }
  SCOPED_TRACE("starling");
  ExpectRows(StarlingTextures(starling, NAMES));
  const Json multi = Json::parse(ReadFileBytes(dir / "hero_result.json"));
  EXPECT_GE(multi["textures"].size(), 2u);

  // Aseprite's JSON has one image: such a sheet is refused, nothing written.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().filename().string().rfind("hero_", 0) == 0)
      fs::remove(entry.path());
  const RunResult refused =
      Run({"--animations", "rows", "--layout", "rows", "--max-size", "16x9", "--json", "--format", "aseprite"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--format aseprite holds one page"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(dir / "hero_result.png"));
  EXPECT_FALSE(fs::exists(dir / "hero_result.json"));
}

TEST_F(AnimationsTest, WithoutAnimationsPagesKeepTheirOwnFiles)
{
  ASSERT_EQ(Run({"--layout", "rows", "--max-size", "16x9", "--json", "--format", "godot", "--format", "libgdx"})
                .status,
            0);
  for (const char* ending : {".json", ".tres", ".atlas"}) {
    EXPECT_TRUE(fs::exists(dir / (std::string("hero_result_1") + ending))) << ending;
    EXPECT_EQ(ReadFileBytes(dir / (std::string("hero_result") + ending)).find("animations\": {"), std::string::npos);
  }
  EXPECT_NE(ReadFileBytes(dir / "hero_result.atlas").find("  index: -1\n"), std::string::npos);
}

TEST_F(AnimationsTest, DefaultNamesAndGridRows)
{
  // Default names follow the sheet and the row; with --grid the rows are
  // the grid's, whatever the content's jitter after --trim.
  ASSERT_EQ(Run({"--grid", "8x10", "--grid-offset", "1,0", "--trim", "--animations", "rows", "--animation-names",
                 "walk", "--name", "{anim}-{col}", "--json"})
                .status,
            0);
  const Json atlas = Json::parse(ReadFileBytes(dir / "hero_result.json"));
  EXPECT_EQ(atlas["animations"],
            Json::parse(R"({"walk": ["walk-0", "walk-1", "walk-2"], "hero_row1": ["hero_row1-0", "hero_row1-1"]})"));
}

// A walk drawn bobbing and of changing widths: every format places each
// frame in one source box shared by the animation, at its drawn height and
// centred across, so an engine plays it in place. --align none keeps each
// frame's own box.
TEST_F(AnimationsTest, FramesOfAnAnimationShareOneSourceBox)
{
  struct Drawn {
    int x, y, w, h;
    uint32_t colour;
  };
  const Drawn frames[] = {{1, 2, 4, 6, 0xFF0A141E}, {10, 0, 6, 8, 0xFF28323C}, {20, 3, 2, 4, 0xFF46505A}};
  Image sheet = MakeImage(30, 10, MAGENTA);
  for (const Drawn& d : frames)
    for (int y = d.y; y < d.y + d.h; ++y)
      for (int x = d.x; x < d.x + d.w; ++x)
        sheet.argb[static_cast<size_t>(y) * sheet.width + x] = d.colour;
  EncodePng(dir / "walk.png", sheet);
  RunOptions options;
  options.closeInput = true;
  const auto run = [&](const std::string& out, const std::string& align) {
    return RunProgram(tool, {"--quiet", "-b", "255,0,255", "--out", (dir / out).string(), "--animations", "rows",
                             "--align", align, "--json", "--format", "libgdx", "--format", "starling", "--format",
                             "godot", (dir / "walk.png").string()},
                      options);
  };
  const RunResult aligned = run("aligned", "frames");
  ASSERT_EQ(aligned.status, 0) << aligned.err;
  // The box: as wide as the widest frame, from the highest top to the
  // lowest bottom.
  const int boxW = 6, boxH = 8;
  const auto json = Json::parse(ReadFileBytes(dir / "aligned" / "walk_result.json"));
  const std::string gdx = ReadFileBytes(dir / "aligned" / "walk_result.atlas");
  const std::string xml = ReadFileBytes(dir / "aligned" / "walk_result.xml");
  const std::string godot = ReadFileBytes(dir / "aligned" / "walk_result.tres");
  for (int i = 0; i < 3; ++i) {
    const Drawn& d = frames[i];
    SCOPED_TRACE(i);
    const int ox = (boxW - d.w) / 2, oy = d.y;
    const Json& f = json["frames"]["walk_000" + std::to_string(i)];
    EXPECT_EQ(f["sourceSize"], (Json{{"w", boxW}, {"h", boxH}}));
    EXPECT_EQ(f["spriteSourceSize"], (Json{{"x", ox}, {"y", oy}, {"w", d.w}, {"h", d.h}}));
    // libGDX counts the offset from the bottom of the box.
    EXPECT_NE(gdx.find("  orig: 6, 8\n  offset: " + std::to_string(ox) + ", " + std::to_string(boxH - oy - d.h) +
                       "\n  index: " + std::to_string(i)),
              std::string::npos)
        << gdx;
    const bool fills = d.w == boxW && d.h == boxH;
    const std::string starling = "width=\"" + std::to_string(d.w) + "\" height=\"" + std::to_string(d.h) + "\"" +
                                 (fills ? "/>" : " frameX=\"" + std::to_string(-ox) + "\" frameY=\"" +
                                                     std::to_string(-oy) + "\" frameWidth=\"6\" frameHeight=\"8\"/>");
    EXPECT_NE(xml.find(starling), std::string::npos) << xml;
    if (!fills) {
      EXPECT_NE(godot.find("margin = Rect2(" + std::to_string(ox) + ", " + std::to_string(oy) + ", " +
                           std::to_string(boxW - d.w) + ", " + std::to_string(boxH - d.h) + ")"),
                std::string::npos)
          << godot;
    }
  }

  ASSERT_EQ(run("own", "none").status, 0);
  const auto own = Json::parse(ReadFileBytes(dir / "own" / "walk_result.json"));
  for (const auto& [name, f] : own["frames"].items())
    EXPECT_EQ(f["trimmed"], false) << name;
}

TEST_F(AnimationsTest, NamesThatRepeatRefuseTheSheet)
{
  EncodePng(dir / "one.png", MakeImage(3, 3, 0xFF000000));
  RunOptions options;
  options.closeInput = true;
  const RunResult run = RunProgram(tool, {"--quiet", "-b", "255,0,255", "--json", "--name", "{sheet}", "hero.png",
                                          "one.png"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "\"hero.png\": two frames are named \"hero\" (see --name); nothing written\n");
  EXPECT_FALSE(fs::exists(dir / "hero_result.png"));
  // A sheet of one sprite has nothing to repeat.
  EXPECT_TRUE(fs::exists(dir / "one_result.json"));
}

} // namespace
} // namespace test
