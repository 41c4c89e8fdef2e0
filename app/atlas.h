#pragma once
// The texture atlas of one result: every frame's name, its rectangle in the
// result image and where it lay in the sheet. Each atlas format is one
// function from this description to the file's text.

#include <cstdint>
#include <string>
#include <vector>

#include "app/sprite.h"

struct AtlasFrame {
  std::string name;
  PixelRect frame; // in the result image
  PixelRect sheet; // in the original sheet
  PixelRect cell;  // the grid cell it was trimmed from, in the sheet; w == 0 when untrimmed
};

struct Atlas {
  std::vector<AtlasFrame> frames;
  std::string image;  // the result's file name
  int32_t width = 0;  // the result's size
  int32_t height = 0;
  std::string sheet;  // the sheet's file name
  int32_t sheetWidth = 0;
  int32_t sheetHeight = 0;
};

// The "JSON hash" layout that game engines load: "frames" keyed by name,
// each with its "frame" in the result image (and "sheetRect", where it lay
// in the sheet), then "meta". Names that are not UTF-8 have their stray
// bytes replaced by U+FFFD, so the file is always valid JSON.
std::string AtlasJsonHash(const Atlas& atlas);
