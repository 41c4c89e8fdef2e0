#pragma once
// What the JSON atlas layouts share: each frame's and the meta's objects,
// and the way people read atlas files printed.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/atlas/atlas.h"

using AtlasJson = nlohmann::ordered_json;

// "app", "version", "image", ... "sheetSize".
AtlasJson MetaJson(const Atlas& atlas);

// A value on one line; stray bytes of strings become U+FFFD.
std::string JsonScalar(const AtlasJson& value);

// Two spaces per level, but an object or array of scalars ({"x": 0, "y": 0,
// ...}) on one line; depth is the level the value starts at.
void PrintJson(const AtlasJson& value, int depth, AtlasText& out);

// A string as JsonScalar prints it. Names that need no escaping (nearly
// all) are copied as they are, without making a JSON value of each.
void PrintJsonString(std::string_view bytes, AtlasText& out);

// The members of a frame's object besides those every layout gives.
struct FrameMembers {
  bool filename = false;  // "filename" first: the layouts that list frames
  bool sheetRect = true;  // "sheetRect", where the frame lay in the sheet
};

// Prints frames' objects, "frame", "rotated", ... "sheetRect", "pivot", as
// PrintJson prints them at depth. Printed member by member: making a JSON
// value of each of millions of frames would take most of the run.
class FramePrinter {
public:
  FramePrinter(AtlasText& out, FrameMembers members) : _out(out), _members(members) {}
  // With durationMs, "duration" last (Aseprite's).
  void Print(const AtlasFrameView& frame, int depth, std::optional<int32_t> durationMs = std::nullopt);

private:
  void Rect(const PixelRect& r);
  void Size(int32_t w, int32_t h);
  void Number(int32_t value);

  AtlasText& _out;
  FrameMembers _members;
  // Every frame of a run shares its pivot: printed once.
  std::optional<FramePivot> _pivot;
  std::string _pivotText;
};

// ',\n  "animations": {...}' after the frames when the atlas has animations:
// each one's frame names in order, as PixiJS reads them.
void PrintAnimations(const Atlas& atlas, AtlasText& out);

// An atlas of several pages in Phaser 3's multi-atlas form: "textures",
// each page's image and its frames as an array, then the animations and
// the meta.
void MultiAtlasJson(const Atlas& atlas, AtlasText& out);
