#pragma once
// A line on standard error that shows how far long work has come, updated
// in place and erased when the work is done or the dialogue speaks. Each
// piece of work counts up once from 0 % to 100 %: drawn at 0 % on its first
// update, then at most ten times a second and only when the percentage has
// grown, and at 100 % when it is finished.

#include <cstdint>
#include <string>

// Whether progress is drawn at all (decided once, before the run).
void EnableProgress(bool enabled);

// A new piece of work: "reading hero.png".
void StartProgress(std::string label);

// done of total units (rows, bytes) of the current piece of work.
void UpdateProgress(int64_t done, int64_t total);

// The current piece of work is done: drawn at 100 % if it was drawn at all,
// then erased.
void FinishProgress();

// Erases the line if it is drawn (the work stopped, or other lines go out).
void EraseProgress();
