#pragma once
// The texture atlas of one result: every frame's name, its rectangle in the
// result image and where it lay in the sheet. Each atlas format is one
// function from this description to the file's text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/atlas/atlas_frames.h"
#include "core/atlas/atlas_text.h"
#include "core/frames/play_direction.h"
#include "core/sprite.h"

struct Layout;
struct FramePlan;

// How an engine is to sample the result's texture: nearest keeps pixel art
// crisp, linear smooths scaled sprites.
enum class TextureFilter { Nearest, Linear };

// One result image the frames lie on.
struct AtlasPage {
  std::string image; // the file's name
  int32_t width = 0;
  int32_t height = 0;
};

struct AtlasAnimation {
  std::string name;
  std::vector<size_t> frames; // places in Atlas::frames, in the order they play
  // Written by the Aseprite format alone; the others list the frames in
  // order and leave the playing to the engine.
  PlayDirection direction = PlayDirection::Forward;
};

struct Atlas {
  AtlasFrames frames;             // in frame-number order
  std::string name;               // the sheet's name without its extension
  // One page, or every page of the sheet for the formats that hold them
  // all in one file.
  std::vector<AtlasPage> pages;
  std::string sheet; // the sheet's file name
  int32_t sheetWidth = 0;
  int32_t sheetHeight = 0;
  // Empty unless animations were asked for; then every format that can
  // carry them writes them, at fps frames a second.
  std::vector<AtlasAnimation> animations;
  int32_t fps = 10;
  TextureFilter filter = TextureFilter::Nearest; // said by the formats that carry one
  // The pages' colours are premultiplied by alpha: said by the formats
  // that carry it.
  bool premultiplied = false;
};

// Every writer below gives valid UTF-8: bytes of names that are not UTF-8
// become U+FFFD, and each format escapes what its syntax needs.

// The "JSON hash" layout that game engines load: "frames" keyed by name,
// each with its "frame" in the result image (and "sheetRect", where it lay
// in the sheet), then "meta". Names that are not UTF-8 have their stray
// bytes replaced by U+FFFD, so the file is always valid JSON.
void AtlasJsonHash(const Atlas& atlas, AtlasText& out);

// The same frames as an array, each with its "filename" ("JSON array").
void AtlasJsonArray(const Atlas& atlas, AtlasText& out);

// With animations both carry a top-level "animations" object: each
// animation's frame names in order, as PixiJS reads it. An atlas of more
// than one page is written in Phaser 3's multi-atlas form: a "textures"
// array, one entry per page with its image and its frames.

// The JSON an Aseprite sprite-sheet export gives, as Phaser 3's
// load.aseprite reads it: frames keyed by their number, each with its
// duration in milliseconds, and meta.frameTags naming each animation's
// first and last frame. One page only.
void AtlasAseprite(const Atlas& atlas, AtlasText& out);

// A Godot 4 text resource (format=3): a SpriteFrames with one texture per
// page, one AtlasTexture per frame, and one animation per animation asked
// for at its speed (without any, one animation named after the sheet with
// every frame in order).
void AtlasGodot(const Atlas& atlas, AtlasText& out);

// The libGDX texture-packer text format (.atlas): each page, then every
// region on it with its place and size. A frame of an animation is a
// region named after the animation, with its place there as index, so
// findRegions gives the animation's frames in order.
void AtlasLibGdx(const Atlas& atlas, AtlasText& out);

// The Sparrow/Starling TextureAtlas XML. A frame of an animation is named
// after it with its place there, "walk_0000", so getTextures("walk_") gives
// them in order.
void AtlasStarling(const Atlas& atlas, AtlasText& out);

// CSS: one class per frame showing its part of the image through
// background-position.
void AtlasCss(const Atlas& atlas, AtlasText& out);

// Each format once: its name for --format, the ending of its file (after
// NAME_result), the engines that read it, its writer, and how many pages
// one file of it holds.
struct AtlasFormat {
  enum class Pages { One, All, OnlyOne };
  const char* name;
  const char* ending;
  const char* readers;
  void (*write)(const Atlas&, AtlasText&);
  // One: a file per page. All: one file can hold every page (written so
  // when animations span pages). OnlyOne: a sheet needing more pages is
  // refused.
  Pages pages = Pages::One;
  // How a sprite stored turned a quarter lies, as the format says it; No:
  // the format cannot say so, and goes with no turned sprite.
  enum class Turn { Clockwise, CounterClockwise, No };
  Turn turn = Turn::Clockwise;
  // Animations are written as runs of frames from the first to the last
  // (tags), so their frames must be numbered in the order they play.
  bool animationsAsRuns = false;
};
const std::vector<AtlasFormat>& AtlasFormats();
const AtlasFormat* AtlasFormatNamed(const std::string& name);

// The whole text write gives for atlas, in one string: for callers that
// keep the file in memory anyway.
std::string WholeText(void (*write)(const Atlas&, AtlasText&), const Atlas& atlas);

// The places in Atlas::frames of each page's frames, in order: the formats
// that list frames page by page walk each page's own.
std::vector<std::vector<size_t>> FramesOfEachPage(const Atlas& atlas);

// What the atlas says of a result: frame names, rectangles and the sheet.
struct AtlasSource {
  std::string base;      // the sheet's name without its extension
  std::string sheet;     // the sheet's file name
  int32_t sheetWidth = 0;
  int32_t sheetHeight = 0;
  TextureFilter filter = TextureFilter::Nearest;
  bool premultiplied = false;
  std::optional<FramePivot> pivot = std::nullopt; // every frame's
  // The pages are named as an atlas's (AtlasPageName), not a sheet's.
  bool atlasPages = false;
};
// The atlas of pages firstPage to firstPage + pageCount - 1 of the layout,
// each image named by PageName: their frames in the plan's order, with its
// names, and its animations (those frames of them that lie there). Its
// frames are described from layout, sprites and plan as they are read, so
// the atlas is valid while those are.
Atlas DescribeAtlas(const AtlasSource& source, const Layout& layout, int32_t firstPage, int32_t pageCount,
                    const std::vector<Sprite>& sprites, const FramePlan& plan);
// The same, given the frame numbers that lie on those pages, in ascending
// order (as FramesByPage gives them for one page), so that describing every
// page on its own costs time in proportion to the frames, not frames times
// pages.
Atlas DescribeAtlas(const AtlasSource& source, const Layout& layout, int32_t firstPage, int32_t pageCount,
                    const std::vector<Sprite>& sprites, const FramePlan& plan, std::vector<size_t> frames);

// The frame numbers of the plan on each page of the layout, in order.
std::vector<std::vector<size_t>> FramesByPage(const Layout& layout, const FramePlan& plan);

// "hero_result" for the first page, "hero_result_1", ... for further ones:
// the page's image and atlas files are this name with their endings.
std::string PageName(const std::string& base, int32_t page);
// "NAME" for the first page, "NAME_1", ... for further ones: the pages of
// an atlas of many inputs (--atlas NAME).
std::string AtlasPageName(const std::string& name, int32_t page);
// A page's name as a run names them: an atlas's (atlasPages) or a sheet's.
inline std::string PageName(const std::string& base, bool atlasPages, int32_t page)
{
  return atlasPages ? AtlasPageName(base, page) : PageName(base, page);
}
