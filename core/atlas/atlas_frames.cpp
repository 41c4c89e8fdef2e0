/*
 * Reads frames alike whether a list holds them or describes them on request, and copies a
 * described list into a held one.
 */
#include "core/atlas/atlas_frames.h"

#include <cassert>

AtlasFrameView AtlasFrames::operator[](size_t place) const
{
  if (_describe)
    return _describe(place);
  // The view points into _held, so a later push_back may leave its names dangling.
  const AtlasFrame& f = _held[place];
  return {f.name, f.frame, f.sheet, f.cell, f.page, f.durationMs, f.animation, f.step, f.rotated, f.pivot};
}

void AtlasFrames::push_back(AtlasFrame frame)
{
  assert(!_describe && "frames are added to a list that holds them");
  _held.push_back(std::move(frame));
}

AtlasFrames AtlasFrames::Held() const
{
  std::vector<AtlasFrame> held;
  held.reserve(size());
  for (const AtlasFrameView f : *this)
    held.push_back({std::string(f.name), f.frame, f.sheet, f.cell, f.page, f.durationMs, std::string(f.animation),
                    f.step, f.rotated, f.pivot});
  return AtlasFrames(std::move(held));
}
