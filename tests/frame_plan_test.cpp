// Frame names from patterns, and frame durations in the formats that carry
// them, on the core alone.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <tuple>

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

// A 3 x 2 sheet of sprites with a straggler a pixel low in the second
// row, grouped every way, and by hand: each group's frame names in play
// order.
TEST(FramePlan, GroupsRowsColumnsAllNamesAndByHand)
{
  std::vector<Sprite> sprites;
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{20, 0}, {0, 0}, {10, 0}, {0, 10}, {10, 11}, {20, 10}})
    sprites.push_back({nullptr, 8, 8, x, y, {}, 0, {}});
  const auto groups = [&](FrameGrouping grouping) {
    FramePlanOptions options;
    options.animations = true;
    options.grouping = grouping;
    const FramePlan plan = PlanFrames("s", sprites, options);
    std::vector<std::string> out;
    for (const PlannedAnimation& animation : plan.animations) {
      std::string line = animation.name + ":";
      for (size_t frame : animation.frames)
        line += " " + plan.frames[frame].name;
      out.push_back(line);
    }
    return out;
  };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(groups(FrameGrouping::Rows), (Lines{"s_row0: s_0000 s_0001 s_0002", "s_row1: s_0003 s_0004 s_0005"}));
  EXPECT_EQ(groups(FrameGrouping::Columns),
            (Lines{"s_col0: s_0000 s_0003", "s_col1: s_0001 s_0004", "s_col2: s_0002 s_0005"}));
  EXPECT_EQ(groups(FrameGrouping::All), (Lines{"s: s_0000 s_0001 s_0002 s_0003 s_0004 s_0005"}));

  const FramePlan plan = PlanFrames("s", sprites, {});
  const auto byHand = [&](const HandAnimation& hand) {
    std::vector<size_t> frames = AnimationByHand(hand, plan, sprites).frames;
    return frames;
  };
  using Frames = std::vector<size_t>;
  EXPECT_EQ(byHand({"a", {{4, 5}, {0, 0}, {2, 1}}, std::nullopt}), (Frames{4, 5, 0, 2, 1}));
  EXPECT_EQ(byHand({"b", {}, PixelRect{0, 0, 18, 19}}), (Frames{0, 1, 3, 4}));
  EXPECT_THROW(byHand({"c", {{3, 6}}, std::nullopt}), SheetRefusal);
  EXPECT_THROW(byHand({"d", {}, PixelRect{100, 0, 5, 5}}), SheetRefusal);
}

// A row of frames with a puff of smoke beside them: the puff leaves the
// row's animation and stays a frame; rows of two, and a frame a sixteenth
// of the median or more, are left alone.
TEST(FramePlan, SpecksLeaveTheirAnimation)
{
  std::vector<Sprite> sprites;
  for (const auto& [x, w, h] : std::vector<std::tuple<int, int, int>>{{0, 8, 8}, {10, 2, 1}, {20, 8, 9}, {30, 7, 8},
                                                                    {40, 4, 4}})
    sprites.push_back({nullptr, w, h, x, 0, {}, 0, {}});
  sprites.push_back({nullptr, 1, 1, 0, 30, {}, 0, {}});
  sprites.push_back({nullptr, 9, 9, 10, 30, {}, 0, {}});
  FramePlanOptions options;
  options.animations = true;
  FramePlan plan = PlanFrames("s", sprites, options);
  EXPECT_EQ(DropSpecks(plan, sprites), (std::vector<size_t>{1}));
  EXPECT_EQ(plan.animations[0].frames, (std::vector<size_t>{0, 2, 3, 4}));
  EXPECT_EQ(plan.animations[1].frames, (std::vector<size_t>{5, 6}));
  EXPECT_EQ(plan.frames.size(), 7u);
}

TEST(FramePlan, AnimationsByTrailingNumbers)
{
  const std::vector<std::string> names = {"walk_10", "walk_2", "idle", "walk_01.png", "run-1", "hero/jump 3",
                                          "hero/jump 4", "run-2", "solo7", "0002", "0001"};
  std::vector<PlannedFrame> frames;
  for (const std::string& name : names)
    frames.push_back({0, 0, 0, name});
  std::vector<std::string> out;
  for (const PlannedAnimation& animation : AnimationsByName(frames)) {
    std::string line = animation.name + ":";
    for (size_t frame : animation.frames)
      line += " " + names[frame];
    out.push_back(line);
  }
  EXPECT_EQ(out, (std::vector<std::string>{"walk: walk_01.png walk_2 walk_10", "run: run-1 run-2",
                                           "hero/jump: hero/jump 3 hero/jump 4", "frames: 0001 0002"}));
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
