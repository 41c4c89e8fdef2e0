/*
 * Orders a sheet's sprites into named frames and gathers those frames into animations, by layout,
 * by name or by hand. Two kinds of index run through it: sprite indexes, which the rows and groups
 * hold, and frame indexes, which a finished plan's animations hold. PlanFrames translates from the
 * first to the second, then has each frame marked with its animation and step. AnimationsByName
 * and AnimationByHand work on frames already planned and return frame indexes.
 */
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/frames/frame_plan.h"

namespace {

// The first name that two entries share, if any.
template <typename Named>
const std::string* RepeatedName(const std::vector<Named>& items)
{
  // The names themselves stay where they are: a sheet of millions of
  // frames would hold each twice.
  std::unordered_set<std::string_view> seen;
  // The set holds views into the items' own names, so the items must not change while it is in
  // use. The result points into them as well.
  seen.reserve(items.size());
  for (const Named& item : items)
    if (!seen.insert(item.name).second)
      return &item.name;
  return nullptr;
}

} // namespace

FramePlan PlanFrames(const std::string& sheet, std::span<const Sprite> sprites, const FramePlanOptions& options)
{
  std::vector<std::vector<size_t>> rows;
  if (options.gridRows) {
    rows = GridRows(sprites);
  } else {
    std::vector<PixelRect> boxes;
    boxes.reserve(sprites.size());
    for (const Sprite& t : sprites)
      boxes.push_back(t.SheetRect());
    rows = ReadingRows(boxes);
  }

  // The groups that become animations (and give {anim}): the rows, the
  // columns, or every frame in reading order.
  std::vector<std::vector<size_t>> groups;
  const char* suffix = "_row";
  switch (options.grouping) {
  case FrameGrouping::Rows:
  case FrameGrouping::Names: groups = rows; break;
  case FrameGrouping::Columns:
    groups = options.gridRows ? GridColumns(sprites) : ReadingColumns(sprites);
    suffix = "_col";
    break;
  case FrameGrouping::All:
    // A single group takes the rows one after another, so its frames play in reading order.
    groups.emplace_back();
    for (const std::vector<size_t>& row : rows)
      groups.back().insert(groups.back().end(), row.begin(), row.end());
    break;
  }
  std::vector<std::string> groupNames;
  // Names the caller gave go to the first groups and the rest are made up. For a sheet "hero"
  // grouped by rows with only "walk" given, the groups are "walk", "hero_row1", "hero_row2".
  for (size_t g = 0; g < groups.size(); ++g)
    groupNames.push_back(g < options.animationNames.size()     ? options.animationNames[g]
                         : options.grouping == FrameGrouping::All ? sheet
                                                                 : sheet + suffix + std::to_string(g));
  std::vector<size_t> groupOf(sprites.size());
  for (size_t g = 0; g < groups.size(); ++g)
    for (size_t sprite : groups[g])
      groupOf[sprite] = g;

  FramePlan plan;
  plan.fps = options.fps;
  // Each sprite's row and place in it, then the numbering.
  plan.frames.resize(sprites.size());
  // The way back from a sprite to its frame. Rows {2, 0} and {1} without cutOrder make frames 0,
  // 1, 2 of sprites 2, 0, 1, so frameOf holds 1, 2, 0. With cutOrder the two indexes are equal.
  std::vector<size_t> frameOf(sprites.size());
  size_t number = 0;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const size_t sprite = rows[r][c];
      const size_t at = options.cutOrder ? sprite : number++;
      plan.frames[at] = {sprite, static_cast<int32_t>(r), static_cast<int32_t>(c), {}};
      frameOf[sprite] = at;
    }

  const NamePattern& pattern = options.name ? *options.name : NamePattern::Default();
  for (size_t i = 0; i < plan.frames.size(); ++i) {
    PlannedFrame& f = plan.frames[i];
    // A frame taken from an atlas keeps the atlas's name unless a pattern
    // was asked for.
    const std::string& given = sprites[f.sprite].name;
    f.name = !options.name && !given.empty() ? given
                                             : pattern.Format({sheet, i, f.row, f.col, groupNames[groupOf[f.sprite]]});
  }
  if (const std::string* name = RepeatedName(plan.frames))
    throw NamesRepeat("two frames are named \"" + *name + "\" (see --name)");

  if (options.animations && !options.given.empty()) {
    // Given animations list sprite indexes, so a copy of each is renumbered through frameOf; at()
    // throws on an index past the last sprite.
    for (PlannedAnimation animation : options.given) {
      for (size_t& frame : animation.frames)
        frame = frameOf.at(frame);
      plan.animations.push_back(std::move(animation));
    }
  } else if (options.animations) {
    for (size_t g = 0; g < groups.size(); ++g) {
      PlannedAnimation animation{groupNames[g], {}};
      for (size_t sprite : groups[g])
        animation.frames.push_back(frameOf[sprite]);
      plan.animations.push_back(std::move(animation));
    }
    if (const std::string* name = RepeatedName(plan.animations))
      throw NamesRepeat("two animations are named \"" + *name + "\" (see --animation-names)");
  }
  NameFramesAfterTheirAnimations(plan);
  return plan;
}

// A frame may be in several animations but is marked with one: the first that has a name. An
// unnamed animation holds it only until a later one lists it too, so a frame at step 0 of "" and
// step 3 of "run" ends as step 3 of "run". The marks are indexes into plan.animations and start
// afresh on each call, so call this again after that list changes.
void NameFramesAfterTheirAnimations(FramePlan& plan)
{
  for (PlannedFrame& frame : plan.frames) {
    frame.animation = -1;
    frame.step = 0;
  }
  for (size_t a = 0; a < plan.animations.size(); ++a) {
    const PlannedAnimation& animation = plan.animations[a];
    for (size_t step = 0; step < animation.frames.size(); ++step) {
      PlannedFrame& frame = plan.frames[animation.frames[step]];
      if (frame.animation < 0 || plan.animations[static_cast<size_t>(frame.animation)].name.empty()) {
        frame.animation = static_cast<int32_t>(a);
        frame.step = static_cast<int32_t>(step);
      }
    }
  }
}

namespace {

// name less an image file's ending, if it has one.
std::string_view WithoutImageEnding(std::string_view name)
{
  // Only a known image ending is cut off, in either case: "walk_01.PNG" becomes "walk_01", while
  // "v1.2" stays whole.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return name;
  std::string ending(name.substr(dot + 1));
  for (char& c : ending)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* image : {"png", "jpg", "jpeg", "gif", "webp", "bmp", "tga"})
    if (ending == image)
      return name.substr(0, dot);
  return name;
}

bool IsSeparator(char c)
{
  return c == '_' || c == '-' || c == '.' || c == ' ' || c == '/';
}

} // namespace

// Splits each name into a stem and a trailing number, and groups frames by stem in order of first
// appearance. "walk_01.png" gives stem "walk" and digits "1". Frames without a trailing number are
// left out. The digits are views into the names in frames.
std::vector<PlannedAnimation> AnimationsByName(const std::vector<PlannedFrame>& frames)
{
  struct Numbered {
    std::string_view digits; // without leading zeros
    size_t frame = 0;
  };
  struct Group {
    std::string name;
    std::vector<Numbered> frames;
  };
  std::vector<Group> groups;
  std::unordered_map<std::string, size_t> groupOf;
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string_view name = WithoutImageEnding(frames[i].name);
    size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
      --start;
    if (start == name.size())
      continue;
    std::string_view digits = name.substr(start);
    // The last digit stays even when it is 0, so "000" becomes "0" and not an empty number.
    while (digits.size() > 1 && digits[0] == '0')
      digits.remove_prefix(1);
    std::string_view stem = name.substr(0, start);
    // Only one separator goes: "walk__1" has the stem "walk_", a different group from "walk".
    if (!stem.empty() && IsSeparator(stem.back()))
      stem.remove_suffix(1);
    // Frames named by a number alone ("0001", "0002") play as "frames".
    const std::string group = stem.empty() ? "frames" : std::string(stem);
    // groups.size() is the index the new group will get; for a known stem emplace changes nothing
    // and at gives the existing index.
    const auto [at, fresh] = groupOf.emplace(group, groups.size());
    if (fresh)
      groups.push_back({group, {}});
    groups[at->second].frames.push_back({digits, i});
  }
  std::vector<PlannedAnimation> animations;
  for (Group& group : groups) {
    // A single numbered frame makes no animation.
    if (group.frames.size() < 2)
      continue;
    // Numbers of any length compare by their digits: fewer digits first,
    // then as text.
    std::stable_sort(group.frames.begin(), group.frames.end(), [](const Numbered& a, const Numbered& b) {
      return a.digits.size() != b.digits.size() ? a.digits.size() < b.digits.size() : a.digits < b.digits;
    });
    PlannedAnimation animation{group.name, {}};
    for (const Numbered& frame : group.frames)
      animation.frames.push_back(frame.frame);
    animations.push_back(std::move(animation));
  }
  return animations;
}

// A region takes precedence: when there is one, the ranges are not read. Both ways refuse by
// throwing SheetRefusal.
PlannedAnimation AnimationByHand(const HandAnimation& hand, const FramePlan& plan, std::span<const Sprite> sprites)
{
  PlannedAnimation animation{hand.name, {}};
  if (hand.region) {
    const PixelRect& r = *hand.region;
    for (size_t i = 0; i < plan.frames.size(); ++i) {
      const PixelRect box = sprites[plan.frames[i].sprite].SheetRect();
      // A box must lie wholly inside, though it may touch the edge: x 10, w 6 fits x 8, w 8, as
      // both end at 16. The sums are 64-bit so that a large region cannot overflow.
      if (box.x >= r.x && box.y >= r.y && int64_t{box.x} + box.w <= int64_t{r.x} + r.w &&
          int64_t{box.y} + box.h <= int64_t{r.y} + r.h)
        animation.frames.push_back(i);
    }
    if (animation.frames.empty())
      throw SheetRefusal("--animation " + hand.name + ": no frame lies inside @" + std::to_string(r.x) + "," +
                         std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h));
    return animation;
  }
  // Ranges are joined in the order given, and a frame may come up more than once. The larger end
  // is checked before any frame of the range is added. Backwards, i starts one past first and
  // drops before each use: 7-0 starts at 8, adds 7 down to 0 and stops without an unsigned i >= 0
  // test, which would never fail.
  for (const auto& [first, last] : hand.ranges) {
    const size_t end = std::max(first, last);
    if (end >= plan.frames.size())
      throw SheetRefusal("--animation " + hand.name + ": frame " + std::to_string(end) + ", but the frames are " +
                         (plan.frames.empty() ? "none" : "0 to " + std::to_string(plan.frames.size() - 1)));
    // A range may run backwards: 7-0 plays the frames in reverse.
    if (first <= last)
      for (size_t i = first; i <= last; ++i)
        animation.frames.push_back(i);
    else
      for (size_t i = first + 1; i-- > last;)
        animation.frames.push_back(i);
  }
  return animation;
}
