#pragma once
// What the two JSON atlas layouts share: each frame's and the meta's
// objects, and the way people read atlas files printed.

#include <string>

#include <nlohmann/json.hpp>

#include "core/atlas/atlas.h"

using AtlasJson = nlohmann::ordered_json;

// "frame", "rotated", ... "sheetRect" of one frame.
AtlasJson FrameJson(const AtlasFrame& frame);
// "app", "version", "image", ... "sheetSize".
AtlasJson MetaJson(const Atlas& atlas);

// A value on one line; stray bytes of strings become U+FFFD.
std::string JsonScalar(const AtlasJson& value);

// Two spaces per level, but an object or array of scalars ({"x": 0, "y": 0,
// ...}) on one line; depth is the level the value starts at.
void PrintJson(const AtlasJson& value, int depth, AtlasText& out);

// ',\n  "animations": {...}' after the frames when the atlas has animations:
// each one's frame names in order, as PixiJS reads them.
void PrintAnimations(const Atlas& atlas, AtlasText& out);

// An atlas of several pages in Phaser 3's multi-atlas form: "textures",
// each page's image and its frames as an array, then the animations and
// the meta.
void MultiAtlasJson(const Atlas& atlas, AtlasText& out);
