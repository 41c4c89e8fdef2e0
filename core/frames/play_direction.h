#pragma once
// The way an animation plays its frames, as Aseprite's frame tags say it.
// Only the Aseprite JSON carries it; every other format lists the frames
// from first to last and leaves the playing to the engine.

#include <optional>
#include <string_view>

enum class PlayDirection { Forward, Reverse, PingPong, PingPongReverse };

// "forward", "reverse", "pingpong", "pingpong_reverse".
inline std::string_view PlayDirectionName(PlayDirection direction)
{
  switch (direction) {
  case PlayDirection::Forward: return "forward";
  case PlayDirection::Reverse: return "reverse";
  case PlayDirection::PingPong: return "pingpong";
  case PlayDirection::PingPongReverse: return "pingpong_reverse";
  }
  return "forward";
}

// The direction of that name, if it is one.
inline std::optional<PlayDirection> PlayDirectionNamed(std::string_view name)
{
  for (PlayDirection d :
       {PlayDirection::Forward, PlayDirection::Reverse, PlayDirection::PingPong, PlayDirection::PingPongReverse})
    if (PlayDirectionName(d) == name)
      return d;
  return std::nullopt;
}
