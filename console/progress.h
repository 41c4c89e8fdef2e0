#pragma once
// A line on standard error that shows how far long work has come, updated
// in place and erased when the work is done or the dialogue speaks. Each
// piece of work is drawn when it starts, then at most ten times a second.

#include <cstdint>
#include <string>

// Whether progress is drawn at all (decided once, before the run).
void EnableProgress(bool enabled);

// A new piece of work: "reading hero.png".
void StartProgress(std::string label);

// done of total units (rows, bytes) of the current piece of work.
void UpdateProgress(int64_t done, int64_t total);

// Erases the line if it is drawn.
void EraseProgress();
