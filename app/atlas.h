#pragma once
// The texture atlas of one result: every frame's name, its rectangle in the
// result image and where it lay in the sheet. Each atlas format is one
// function from this description to the file's text.

#include <cstdint>
#include <string>
#include <vector>

#include "app/sprite.h"

struct Layout;

// How an engine is to sample the result's texture: nearest keeps pixel art
// crisp, linear smooths scaled sprites.
enum class TextureFilter { Nearest, Linear };

struct AtlasFrame {
  std::string name;
  PixelRect frame; // in the result image
  PixelRect sheet; // in the original sheet
  PixelRect cell;  // the grid cell it was trimmed from, in the sheet; w == 0 when untrimmed
};

struct Atlas {
  std::vector<AtlasFrame> frames;
  std::string name;   // the sheet's name without its extension
  std::string image;  // the result's file name
  int32_t width = 0;  // the result's size
  int32_t height = 0;
  std::string sheet;  // the sheet's file name
  int32_t sheetWidth = 0;
  int32_t sheetHeight = 0;
  TextureFilter filter = TextureFilter::Nearest; // said by the formats that carry one
};

// Every writer below gives valid UTF-8: bytes of names that are not UTF-8
// become U+FFFD, and each format escapes what its syntax needs.

// The "JSON hash" layout that game engines load: "frames" keyed by name,
// each with its "frame" in the result image (and "sheetRect", where it lay
// in the sheet), then "meta". Names that are not UTF-8 have their stray
// bytes replaced by U+FFFD, so the file is always valid JSON.
std::string AtlasJsonHash(const Atlas& atlas);

// The same frames as an array, each with its "filename" ("JSON array").
std::string AtlasJsonArray(const Atlas& atlas);

// A Godot 4 text resource (format=3): a SpriteFrames with one AtlasTexture
// per frame and one animation named after the sheet, frames in order.
std::string AtlasGodot(const Atlas& atlas);

// The libGDX texture-packer text format (.atlas): the page, then every
// region with its place and size.
std::string AtlasLibGdx(const Atlas& atlas);

// The Sparrow/Starling TextureAtlas XML.
std::string AtlasStarling(const Atlas& atlas);

// CSS: one class per frame showing its part of the image through
// background-position.
std::string AtlasCss(const Atlas& atlas);

// Each format once: its name for --format, the ending of its file (after
// NAME_result), the engines that read it and its writer.
struct AtlasFormat {
  const char* name;
  const char* ending;
  const char* readers;
  std::string (*write)(const Atlas&);
};
const std::vector<AtlasFormat>& AtlasFormats();
const AtlasFormat* AtlasFormatNamed(const std::string& name);

// "hero_0007": the name of sprite number index of the sheet "hero".
std::string FrameName(const std::string& base, size_t index);

// What the atlas says of a result: frame names, rectangles and the sheet.
struct AtlasSource {
  std::string base;      // frames are named after it
  std::string image;     // the result's file name
  std::string sheet;     // the sheet's file name
  int32_t sheetWidth = 0;
  int32_t sheetHeight = 0;
  TextureFilter filter = TextureFilter::Nearest;
};
// The atlas of one page of the layout: its frames, named by their sprites'
// numbers.
Atlas DescribeAtlas(const AtlasSource& source, const Layout& layout, int32_t page, const std::vector<Timg>& sprites);

// "hero_result" for the first page, "hero_result_1", ... for further ones:
// the page's image and atlas files are this name with their endings.
std::string PageName(const std::string& base, int32_t page);
