#include <string_view>
#include <unordered_set>

#include "app/frame_plan.h"

namespace {

// The first name that two entries share, if any.
template <typename Named>
const std::string* RepeatedName(const std::vector<Named>& items)
{
  // The names themselves stay where they are: a sheet of millions of
  // frames would hold each twice.
  std::unordered_set<std::string_view> seen;
  seen.reserve(items.size());
  for (const Named& item : items)
    if (!seen.insert(item.name).second)
      return &item.name;
  return nullptr;
}

// Each frame plays in the first animation that lists it (frame tags may
// overlap), at its first step there; one without a name names none, so
// the next may name the frame.
void NameFramesAfterTheirAnimations(FramePlan& plan)
{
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

} // namespace

FramePlan PlanFrames(const std::string& sheet, const std::vector<Sprite>& sprites, const FramePlanOptions& options)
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

  std::vector<std::string> rowNames;
  for (size_t r = 0; r < rows.size(); ++r)
    rowNames.push_back(r < options.animationNames.size() ? options.animationNames[r]
                                                         : sheet + "_row" + std::to_string(r));

  FramePlan plan;
  plan.fps = options.fps;
  // Each sprite's row and place in it, then the numbering.
  plan.frames.resize(sprites.size());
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
                                             : pattern.Format({sheet, i, f.row, f.col, rowNames[static_cast<size_t>(f.row)]});
  }
  if (const std::string* name = RepeatedName(plan.frames))
    throw NamesRepeat("two frames are named \"" + *name + "\" (see --name)");

  if (options.animations && !options.given.empty()) {
    for (PlannedAnimation animation : options.given) {
      for (size_t& frame : animation.frames)
        frame = frameOf.at(frame);
      plan.animations.push_back(std::move(animation));
    }
  } else if (options.animations) {
    for (size_t r = 0; r < rows.size(); ++r) {
      PlannedAnimation animation{rowNames[r], {}};
      for (size_t sprite : rows[r])
        animation.frames.push_back(frameOf[sprite]);
      plan.animations.push_back(std::move(animation));
    }
    if (const std::string* name = RepeatedName(plan.animations))
      throw NamesRepeat("two animations are named \"" + *name + "\" (see --animation-names)");
  }
  NameFramesAfterTheirAnimations(plan);
  return plan;
}
