#pragma once
// The frames of one atlas, in order. An atlas made by hand holds its
// frames, names and all; the atlas of a run describes each frame from the
// run's frame plan and layout only when a writer asks for it, so that a
// sheet of millions of frames is written without a copy of every name.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sprite.h"

// The point an engine places a frame by, as fractions of the frame's
// source size (its cell when trimmed) from its top-left corner: 0.5, 0.5
// is the middle.
struct FramePivot {
  double x = 0;
  double y = 0;
};

// A frame of the atlas. Text is std::string where the frame holds its
// names (AtlasFrame), std::string_view where they belong to what the frame
// was read from (AtlasFrameView, as the writers read frames).
template <typename Text>
struct AtlasFrameOf {
  Text name;
  PixelRect frame; // in its page's image, as stored (w and h swapped when rotated)
  PixelRect sheet; // in the original sheet
  PixelRect cell;  // the grid cell it was trimmed from, in the sheet; w == 0 when untrimmed
  int32_t page = 0;       // its page in Atlas::pages
  int32_t durationMs = 0; // how long it shows; 0: as the animations' speed says
  // The animation it plays in (empty: none) and its place there, from 0.
  Text animation;
  int32_t step = 0;
  bool rotated = false; // stored turned a quarter, the way the format says
  std::optional<FramePivot> pivot = std::nullopt; // written only when given
};
using AtlasFrame = AtlasFrameOf<std::string>;
using AtlasFrameView = AtlasFrameOf<std::string_view>;

class AtlasFrames {
public:
  // Gives the frame at a place, its names pointing into what it is
  // described from.
  using Describe = std::function<AtlasFrameView(size_t place)>;

  AtlasFrames() = default;
  AtlasFrames(std::initializer_list<AtlasFrame> held) : _held(held) {}
  explicit AtlasFrames(std::vector<AtlasFrame> held) : _held(std::move(held)) {}
  // count frames, each described when asked for: valid while what
  // describe reads is.
  AtlasFrames(size_t count, Describe describe) : _count(count), _describe(std::move(describe)) {}

  size_t size() const { return _describe ? _count : _held.size(); }
  bool empty() const { return size() == 0; }
  // The frame at place; its names are valid while this list (or, for a
  // described list, what it is described from) is.
  AtlasFrameView operator[](size_t place) const;
  // Adds a frame to a list that holds its frames.
  void push_back(AtlasFrame frame);
  // The same frames, held: a copy that outlives what they were described
  // from.
  AtlasFrames Held() const;

  class Iterator {
  public:
    Iterator(const AtlasFrames& frames, size_t place) : _frames(&frames), _place(place) {}
    AtlasFrameView operator*() const { return (*_frames)[_place]; }
    Iterator& operator++()
    {
      ++_place;
      return *this;
    }
    bool operator==(const Iterator& other) const { return _place == other._place; }

  private:
    const AtlasFrames* _frames;
    size_t _place;
  };
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, size()}; }

private:
  std::vector<AtlasFrame> _held;
  size_t _count = 0;
  Describe _describe;
};
