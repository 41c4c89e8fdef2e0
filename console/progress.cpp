#include "console/progress.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "console/standard_error.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);

// The line may be updated from the threads that compress a result.
std::mutex guard;
bool enabled = false;
bool drawn = false;
bool fresh = false; // the current piece of work has not been drawn yet
std::string label;
Clock::time_point lastDraw;

} // namespace

void EnableProgress(bool on)
{
  enabled = on;
}

void StartProgress(std::string text)
{
  if (!enabled)
    return;
  const std::lock_guard lock(guard);
  label = std::move(text);
  fresh = true;
}

void UpdateProgress(int64_t done, int64_t total)
{
  if (!enabled)
    return;
  const std::lock_guard lock(guard);
  const Clock::time_point now = Clock::now();
  if (!fresh && now - lastDraw < REDRAW_INTERVAL)
    return;
  fresh = false;
  lastDraw = now;
  const int64_t percent = total > 0 ? std::min<int64_t>(100, done * 100 / total) : 0;
  // Carriage return, the text, then erase to the end of the line.
  WriteStandardError("\r" + label + " " + std::to_string(percent) + "%\x1b[K");
  drawn = true;
}

void EraseProgress()
{
  const std::lock_guard lock(guard);
  if (!drawn)
    return;
  WriteStandardError("\r\x1b[K");
  drawn = false;
}
