#pragma once
// Which number, name, row and animation each sprite of a sheet gets. The
// cut hands sprites over in the order it finds them; the atlas, --split and
// the preview number them in reading order (or cut order when asked), name
// them by a pattern, and group rows into animations.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/frames/play_direction.h"
#include "core/sprite.h"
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
std::vector<std::vector<size_t>> GridRows(std::span<const Sprite> sprites);

// Columns of sprites, left to right, each top to bottom: the row rule
// with the axes swapped.
std::vector<std::vector<size_t>> ReadingColumns(std::span<const Sprite> sprites);
// Columns of grid frames: the frames of each cell left edge, top to bottom.
std::vector<std::vector<size_t>> GridColumns(std::span<const Sprite> sprites);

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
  // Whether the pattern names the frame's animation, {anim}.
  bool UsesAnim() const;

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

// Which frames play as one animation: each row, each column, all of a
// sheet's frames in reading order, or frames named alike but for a
// trailing number, which are found once every input's frames are named
// (AnimationsByName); for {anim} those frames go by rows.
enum class FrameGrouping { Rows, Columns, All, Names };

struct FramePlanOptions {
  bool cutOrder = false;    // number frames as they were cut
  bool gridRows = false;    // the sprites are grid frames: rows are the grid's
  const NamePattern* name = nullptr; // null: the default
  bool animations = false;  // each group one animation
  // The groups that play as animations and name {anim}.
  FrameGrouping grouping = FrameGrouping::Rows;
  // For the groups in order; then <sheet>_row<N>, <sheet>_col<N>, or with
  // All the sheet's name.
  std::vector<std::string> animationNames;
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
FramePlan PlanFrames(const std::string& sheet, std::span<const Sprite> sprites, const FramePlanOptions& options);

// Each frame's animation and step, from the plan's animations: a frame
// plays in the first animation that lists it (frame tags may overlap), at
// its first step there; one without a name names none, so the next may
// name the frame. PlanFrames does this; a plan whose animations change
// after does it again.
void NameFramesAfterTheirAnimations(FramePlan& plan);

// Animations by name, the way frames exported one per file are named:
// frames whose names differ only in a trailing number ("walk_1",
// "walk_02", "walk-3", "walk4"; an image file's ending is passed over) are
// one animation, named by what comes before the number less a separator
// ("_", "-", ".", " " or "/") that ends it, its frames in the numbers'
// order (equal numbers in frame order). A name without a trailing number,
// or a group of one frame, is no animation. Animations come in the order
// of their first frames.
std::vector<PlannedAnimation> AnimationsByName(const std::vector<PlannedFrame>& frames);

// An animation given by hand: its frames by number (ranges of frame
// numbers, first to last, in the order given), or every frame whose box
// lies inside a rectangle of the sheet, in frame order.
struct HandAnimation {
  std::string name;
  std::vector<std::pair<size_t, size_t>> ranges;
  std::optional<PixelRect> region;
};

// The animation hand asks for, among the plan's frames (sprites by the
// plan's sprite numbers). Refuses (SheetRefusal) a frame number past the
// last frame, and a region that holds no frame.
PlannedAnimation AnimationByHand(const HandAnimation& hand, const FramePlan& plan, std::span<const Sprite> sprites);

// Frames that stay in place when an animation plays: every frame of an
// animation that was cut as a group (groups[sprite]) takes one source
// box shared by all of them, as a trimmed grid frame has its cell. The box
// is as wide as the widest frame and reaches from the highest frame's top
// to the lowest frame's bottom; each frame keeps its own distance from
// that top and is centred across. With columns the axes swap: the lefts
// keep their distances and the frames are centred down. A frame in
// several animations takes the first one's box; an animation with fewer
// than two such frames is left alone. The atlas formats then write the
// box as the frame's source size and the frame's place in it as its
// offset.
void AlignAnimationFrames(const FramePlan& plan, std::span<Sprite> sprites, const std::vector<bool>& groups,
                          bool columns);

// Specks: a frame of an animation of at least SPECK_FEWEST_FRAMES frames
// whose area is less than 1 / SPECK_SHARE of the animation's median frame
// area (a puff of smoke cut as a frame of its own) is left out of that
// animation; it stays a frame of the atlas. Gives the frame numbers left
// out of any animation, in order. Frames planned again need
// NameFramesAfterTheirAnimations after.
inline constexpr size_t SPECK_FEWEST_FRAMES = 3;
inline constexpr int64_t SPECK_SHARE = 16;
std::vector<size_t> DropSpecks(FramePlan& plan, std::span<const Sprite> sprites);
