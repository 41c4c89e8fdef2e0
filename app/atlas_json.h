#pragma once
// The texture-atlas description of a result, in the "JSON hash" layout that
// game engines load: "frames" keyed by sprite name, each with its "frame"
// in the result image, then "meta". Every frame also carries "sheetRect",
// where the sprite lay in the original sheet.

#include <cstdint>
#include <string>
#include <vector>

#include "app/trim.h"

struct AtlasFrame {
  std::string name;
  PixelRect frame; // in the result image
  PixelRect sheet; // in the original sheet
};

struct AtlasMeta {
  std::string image;  // the result's file name
  int32_t width = 0;  // the result's size
  int32_t height = 0;
  std::string sheet;  // the sheet's file name
  int32_t sheetWidth = 0;
  int32_t sheetHeight = 0;
};

std::string AtlasJson(const std::vector<AtlasFrame>& frames, const AtlasMeta& meta);
