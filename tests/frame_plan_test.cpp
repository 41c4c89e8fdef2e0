// Frame names from patterns, and frame durations in the formats that carry
// them, on the core alone.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "app/atlas.h"
#include "app/frame_plan.h"
#include "app/layout.h"

namespace {

TEST(NamePattern, FieldsWidthsAndBraces)
{
  const NamePattern::Fields fields{"hero", 7, 2, 13, "walk"};
  const std::pair<const char*, const char*> cases[] = {
      {"{sheet}_{index:04}", "hero_0007"},
      {"{anim}_{col:02}", "walk_13"},
      {"{anim}_{col:03}-r{row:01}", "walk_013-r2"},
      {"{index:01}{index}", "77"},
      {"{{{sheet}}}.{row}", "{hero}.2"},
      {"plain", "plain"},
  };
  for (const auto& [pattern, name] : cases) {
    std::string error;
    const auto parsed = NamePattern::Parse(pattern, error);
    ASSERT_TRUE(parsed) << pattern << ": " << error;
    EXPECT_EQ(parsed->Format(fields), name) << pattern;
  }
  // A number wider than its width keeps every digit.
  EXPECT_EQ(NamePattern::Default().Format({"s", 123456, 0, 0, ""}), "s_123456");
}

TEST(NamePattern, RefusesWhatItCannotName)
{
  for (const char* pattern : {"{frame}", "{index", "a}b", "{sheet:02}", "{anim:02}", "{index:2}", "{index:0}",
                              "{index:0x}", "{index:099}", "{}", "", "a/{index}", "a\\{index}", "{Index}"}) {
    std::string error;
    EXPECT_FALSE(NamePattern::Parse(pattern, error)) << pattern;
    EXPECT_FALSE(error.empty()) << pattern;
  }
}

TEST(FramePlan, DurationsOfTheirOwnOutlastTheSpeed)
{
  // Two frames side by side, the second showing 250 ms of its own.
  std::vector<Sprite> sprites(2);
  sprites[0] = {nullptr, 2, 2, 0, 0, {}, 0, {}};
  sprites[1] = {nullptr, 2, 2, 3, 0, {}, 250, {}};
  Layout layout;
  layout.pages = {{5, 2}};
  layout.frames = {{0, 0, 2, 2}, {3, 0, 2, 2}};
  layout.page = {0, 0};
  FramePlanOptions options;
  options.animations = true;
  options.fps = 8;
  const FramePlan plan = PlanFrames("s", sprites, options);
  const Atlas atlas = DescribeAtlas({"s", "s.png", 5, 2}, layout, 0, 1, sprites, plan);

  const auto aseprite = nlohmann::json::parse(WholeText(AtlasAseprite, atlas));
  EXPECT_EQ(aseprite["frames"]["0"]["duration"], 125); // 1000 / 8
  EXPECT_EQ(aseprite["frames"]["1"]["duration"], 250);

  // Godot's durations are relative to the animation's speed.
  const std::string godot = WholeText(AtlasGodot, atlas);
  std::vector<std::string> durations;
  const std::regex duration("\"duration\": ([0-9.]+),");
  for (std::sregex_iterator it(godot.begin(), godot.end(), duration), end; it != end; ++it)
    durations.push_back((*it)[1]);
  EXPECT_EQ(durations, (std::vector<std::string>{"1.0", "2.0"}));
  EXPECT_NE(godot.find("\"name\": &\"s_row0\",\n\"speed\": 8.0\n"), std::string::npos) << godot;
}

// Frame tags an atlas gave may overlap: a frame plays in the first that
// lists it, at its first step there, and one without a name names none.
// An atlas of some pages numbers its frames and the animations' frames
// from its own first, and names them as the whole atlas does.
TEST(FramePlan, AFramePlaysInTheFirstAnimationThatListsItOnEveryPage)
{
  std::vector<Sprite> sprites(4);
  for (int32_t i = 0; i < 4; ++i)
    sprites[static_cast<size_t>(i)] = {nullptr, 1, 1, 2 * i, 0, {}, 0, {}};
  Layout layout;
  layout.pages = {{3, 1}, {3, 1}};
  layout.frames = {{0, 0, 1, 1}, {2, 0, 1, 1}, {0, 0, 1, 1}, {2, 0, 1, 1}};
  layout.page = {0, 0, 1, 1};
  FramePlanOptions options;
  options.animations = true;
  options.given = {{"", {1, 2}}, {"walk", {0, 1, 2}}, {"run", {2, 3, 2}}};
  const FramePlan plan = PlanFrames("s", sprites, options);

  const auto described = [](const Atlas& atlas) {
    std::vector<std::string> frames, animations;
    for (const AtlasFrameView f : atlas.frames)
      frames.push_back(std::string(f.name) + " " + std::string(f.animation) + " " + std::to_string(f.step) + " page " +
                       std::to_string(f.page));
    for (const AtlasAnimation& a : atlas.animations) {
      animations.push_back(a.name + ":");
      for (size_t place : a.frames)
        animations.back() += " " + std::to_string(place);
    }
    return std::pair{frames, animations};
  };
  using Described = std::pair<std::vector<std::string>, std::vector<std::string>>;
  const Atlas whole = DescribeAtlas({"s", "s.png", 8, 1}, layout, 0, 2, sprites, plan);
  EXPECT_EQ(described(whole),
            (Described{{"s_0000 walk 0 page 0", "s_0001 walk 1 page 0", "s_0002 walk 2 page 1", "s_0003 run 1 page 1"},
                       {": 1 2", "walk: 0 1 2", "run: 2 3 2"}}));
  const Atlas second = DescribeAtlas({"s", "s.png", 8, 1}, layout, 1, 1, sprites, plan, FramesByPage(layout, plan)[1]);
  EXPECT_EQ(described(second),
            (Described{{"s_0002 walk 2 page 0", "s_0003 run 1 page 0"}, {": 0", "walk: 0", "run: 0 1 0"}}));
  // A copy that holds its frames says the same.
  Atlas held = whole;
  held.frames = whole.frames.Held();
  EXPECT_EQ(described(held), described(whole));
}

} // namespace
