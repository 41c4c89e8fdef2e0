// Frame names from patterns, and frame durations in the formats that carry
// them, on the core alone.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "core/atlas/atlas.h"
#include "core/frames/frame_plan.h"
#include "core/layout/layout.h"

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

} // namespace
