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
std::string label;
// The percentage last drawn for the current piece of work, -1 before its
// first: each piece counts up once, whatever its callers report (a decoder
// that gives up seeks back to the start for the next one).
int64_t shown = -1;
Clock::time_point lastDraw;

void Draw(int64_t percent)
{
  shown = percent;
  lastDraw = Clock::now();
  // Carriage return, the text, then erase to the end of the line.
  WriteStandardError("\r" + label + " " + std::to_string(percent) + "%\x1b[K");
  drawn = true;
}

void Erase()
{
  if (!drawn)
    return;
  WriteStandardError("\r\x1b[K");
  drawn = false;
}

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
  shown = -1;
}

void UpdateProgress(int64_t done, int64_t total)
{
  if (!enabled)
    return;
  const std::lock_guard lock(guard);
  if (shown < 0) {
    Draw(0);
    return;
  }
  const int64_t percent = total > 0 ? std::clamp<int64_t>(done * 100 / total, 0, 100) : 0;
  if (percent <= shown || (percent < 100 && Clock::now() - lastDraw < REDRAW_INTERVAL))
    return;
  Draw(percent);
}

void FinishProgress()
{
  const std::lock_guard lock(guard);
  if (enabled && shown >= 0 && shown < 100)
    Draw(100);
  Erase();
}

void EraseProgress()
{
  const std::lock_guard lock(guard);
  Erase();
}
