#pragma once
// What the two JSON atlas layouts share: each frame's and the meta's
// objects, and the way people read atlas files printed.

#include <string>

#include <nlohmann/json.hpp>

#include "app/atlas.h"

using AtlasJson = nlohmann::ordered_json;

// "frame", "rotated", ... "sheetRect" of one frame.
AtlasJson FrameJson(const AtlasFrame& frame);
// "app", "version", "image", ... "sheetSize".
AtlasJson MetaJson(const Atlas& atlas);

// A value on one line; stray bytes of strings become U+FFFD.
std::string JsonScalar(const AtlasJson& value);

// Two spaces per level, but an object of scalars ({"x": 0, "y": 0, ...}) on
// one line; depth is the level the value starts at.
void PrintJson(const AtlasJson& value, int depth, std::string& out);
