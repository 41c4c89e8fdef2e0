#pragma once
// Which number, name, row and animation each sprite of a sheet gets. The
// cut hands sprites over in the order it finds them; the atlas, --split and
// the preview number them in reading order (or cut order when asked), name
// them by a pattern, and group rows into animations.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/play_direction.h"
#include "app/sprite.h"
#include "image/refusal.h"

// Rows of boxes in reading order, each row's box indexes left to right.
//
// The row rule: boxes are taken by their vertical middle, top to bottom.
// A box joins the row being built when its middle lies within the row's
// band (from the highest top to the lowest bottom of the boxes already in
// it), or the band's middle lies within the box; otherwise it starts the
// next row. So a few pixels of jitter keep a row together, a short sprite
// beside a tall one joins it whether the two share their tops or their
// bottoms, and rows apart by more than half a sprite's height stay apart.
// Within a row boxes go by their left edge, then their top.
std::vector<std::vector<size_t>> ReadingRows(const std::vector<PixelRect>& boxes);

// Rows of grid frames, which the grid hands over in reading order: a new
// row wherever the cell's top changes.
std::vector<std::vector<size_t>> GridRows(const std::vector<Sprite>& sprites);

// A frame-name pattern: text with fields in braces, {sheet}, {index},
// {row}, {col} and {anim}; the numbers take a zero-padded width as in
// {index:04}. "{{" and "}}" stand for braces.
class NamePattern {
public:
  // The pattern, or why it is none.
  static std::optional<NamePattern> Parse(const std::string& text, std::string& error);
  // "{sheet}_{index:04}": hero_0000, hero_0001 ...
  static const NamePattern& Default();

  struct Fields {
    std::string sheet;
    size_t index = 0;
    int32_t row = 0;
    int32_t col = 0;
    std::string anim;
  };
  std::string Format(const Fields& fields) const;

private:
  enum class Field { Text, Sheet, Index, Row, Col, Anim };
  struct Piece {
    Field field = Field::Text;
    std::string text; // for Text
    int width = 0;    // for numbers: zero-padded to at least this many digits
  };
  std::vector<Piece> _pieces;
};

struct PlannedAnimation {
  std::string name;
  std::vector<size_t> frames; // frame numbers, in the order they play
  PlayDirection direction = PlayDirection::Forward;
};

struct FramePlanOptions {
  bool cutOrder = false;    // number frames as they were cut
  bool gridRows = false;    // the sprites are grid frames: rows are the grid's
  const NamePattern* name = nullptr; // null: the default
  bool animations = false;  // each row one animation
  std::vector<std::string> animationNames; // for the rows in order; then <sheet>_row<N>
  int32_t fps = 10;
  // The animations the sheet's atlas names (frames: places in cut order),
  // which take the rows' place when animations are asked for.
  std::vector<PlannedAnimation> given = {};
};

struct PlannedFrame {
  size_t sprite = 0; // the sprite's place in cut order
  int32_t row = 0;   // its row in reading order, from 0
  int32_t col = 0;   // its place in the row, from 0
  std::string name;
  // The first animation it plays in (-1: none), by its place in
  // FramePlan::animations, and its step there, from 0.
  int32_t animation = -1;
  int32_t step = 0;
};

struct FramePlan {
  std::vector<PlannedFrame> frames; // by frame number
  std::vector<PlannedAnimation> animations; // empty unless asked for
  int32_t fps = 10;
};

// Two frames (or two animations) of one sheet named alike: the sheet's
// files could not tell them apart.
class NamesRepeat : public SheetRefusal {
public:
  using SheetRefusal::SheetRefusal;
};

// Numbers, names and groups the sprites of the sheet named sheet. Throws
// NamesRepeat when two frames or two animations come out with one name.
FramePlan PlanFrames(const std::string& sheet, const std::vector<Sprite>& sprites, const FramePlanOptions& options);
