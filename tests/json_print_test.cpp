// The JSON atlas layouts print frames member by member; what they print must
// be exactly what building each frame as a JSON value and printing it gave:
// the same members in the same order, numbers as nlohmann prints them, and
// names escaped (stray bytes replaced) as its dump does.

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/atlas/json_print.h"

namespace {

std::string Printed(const std::function<void(AtlasText&)>& print)
{
  std::string whole;
  AtlasText text([&whole](std::string_view chunk) { whole.append(chunk); });
  print(text);
  text.Flush();
  return whole;
}

AtlasJson Rect(const PixelRect& r)
{
  return {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
}

// A frame's object built as a JSON value, the way the layouts built it.
AtlasJson FrameAsValue(const AtlasFrame& f, const FrameMembers& members, std::optional<int32_t> durationMs)
{
  const bool trimmed = f.cell.w > 0;
  const int32_t w = f.rotated ? f.frame.h : f.frame.w, h = f.rotated ? f.frame.w : f.frame.h;
  const PixelRect source = trimmed ? f.cell : PixelRect{f.sheet.x, f.sheet.y, w, h};
  AtlasJson frame = AtlasJson::object();
  if (members.filename)
    frame["filename"] = f.name;
  frame["frame"] = Rect({f.frame.x, f.frame.y, w, h});
  frame["rotated"] = f.rotated;
  frame["trimmed"] = trimmed;
  frame["spriteSourceSize"] = Rect({f.sheet.x - source.x, f.sheet.y - source.y, w, h});
  frame["sourceSize"] = {{"w", source.w}, {"h", source.h}};
  if (members.sheetRect)
    frame["sheetRect"] = Rect(f.sheet);
  if (f.pivot)
    frame["pivot"] = {{"x", f.pivot->x}, {"y", f.pivot->y}};
  if (durationMs)
    frame["duration"] = *durationMs;
  return frame;
}

const std::vector<std::string> NAMES = {
    "hero_0000", "", "a\"b", "back\\slash", "tab\there", "line\nbreak", std::string("nul\0in", 6), "\x01\x1f\x7f",
    "caf\xC3\xA9", "\xE2\x82\xAC\xF0\x9F\x98\x80", "stray \xFF byte", "cut \xE2\x82", "\xC0\xAF overlong",
    "\xED\xA0\x80 surrogate", "/slash", std::string(300, 'n'),
};

TEST(JsonPrint, StringsArePrintedAsTheLibraryDumpsThem)
{
  for (const std::string& name : NAMES)
    EXPECT_EQ(Printed([&](AtlasText& out) { PrintJsonString(name, out); }), JsonScalar(name)) << name;
}

TEST(JsonPrint, FramesArePrintedAsTheirJsonValuesWere)
{
  std::vector<AtlasFrame> frames;
  const std::vector<std::optional<FramePivot>> pivots = {
      std::nullopt,   FramePivot{0.5, 0.5},   FramePivot{0, 1},         FramePivot{-0.0, 1e-7},
      FramePivot{1.0 / 3, 2.5e21}, FramePivot{0.1, 123456.789}, FramePivot{std::numeric_limits<double>::quiet_NaN(), 0.5},
      FramePivot{0.5, 0.5},
  };
  for (size_t i = 0; i < NAMES.size(); ++i) {
    AtlasFrame f;
    f.name = NAMES[i];
    const int32_t n = static_cast<int32_t>(i);
    f.frame = {n * 7, -n, 3 + n, 5};
    f.sheet = {100 - n, n * 1000000, 3 + n, 5};
    if (i % 3 == 1)
      f.cell = {90, n * 999999, 20, 30};
    f.rotated = i % 2 == 1;
    f.pivot = pivots[i % pivots.size()];
    frames.push_back(f);
  }
  // The members of the hash, array and Aseprite layouts, at the depths they
  // print frames.
  const struct {
    FrameMembers members;
    int depth;
    std::optional<int32_t> durationMs;
  } layouts[] = {{{}, 2, std::nullopt}, {{.filename = true}, 2, std::nullopt}, {{.filename = true}, 4, std::nullopt},
                 {{.sheetRect = false}, 2, 100}, {{.sheetRect = false}, 2, -2147483647 - 1}};
  for (const auto& layout : layouts) {
    // One printer for all frames, as a layout uses it: what it keeps from
    // one frame must not leak into the next.
    const std::string printed = Printed([&](AtlasText& out) {
      FramePrinter printer(out, layout.members);
      for (const AtlasFrame& f : frames) {
        printer.Print(AtlasFrames{f}[0], layout.depth, layout.durationMs);
        out += '\n';
      }
    });
    const std::string expected = Printed([&](AtlasText& out) {
      for (const AtlasFrame& f : frames) {
        PrintJson(FrameAsValue(f, layout.members, layout.durationMs), layout.depth, out);
        out += '\n';
      }
    });
    EXPECT_EQ(printed, expected);
  }
}

} // namespace
