#pragma once
// One memory budget for the sheets that run at once (--jobs), so that many
// small files cannot each take as much as one sheet may. A sheet job holds a
// share of it on its thread while it runs; a decoder claims the memory its
// header says the image takes before it allocates anything, and the share
// goes back when the job ends.
//
// A job's first claim waits while the shares held by others would, with it,
// pass the budget. A job holding nothing else is never kept waiting, so a
// sheet larger than the whole budget runs once it is alone; and a job that
// already holds a share never waits again, so no two jobs wait on each
// other. Without a share on the thread (one sheet at a time) a claim costs
// nothing.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class SharedMemoryBudget {
public:
  explicit SharedMemoryBudget(int64_t bytes) : _bytes(bytes) {}
  SharedMemoryBudget(const SharedMemoryBudget&) = delete;
  SharedMemoryBudget& operator=(const SharedMemoryBudget&) = delete;

  // Bytes held by every share now.
  int64_t Held();

private:
  friend class BudgetShare;
  // Raises held, one share's bytes, to bytes, waiting as described above.
  void Raise(int64_t& held, int64_t bytes);
  void GiveBack(int64_t& held);

  const int64_t _bytes;
  int64_t _held = 0;
  std::mutex _guard;
  std::condition_variable _changed;
};

// This thread's share of budget while it lives: one sheet job.
class BudgetShare {
public:
  explicit BudgetShare(SharedMemoryBudget& budget);
  ~BudgetShare();
  BudgetShare(const BudgetShare&) = delete;
  BudgetShare& operator=(const BudgetShare&) = delete;

  void Claim(int64_t bytes) { _budget.Raise(_held, bytes); }

private:
  SharedMemoryBudget& _budget;
  int64_t _held = 0;
  BudgetShare* _before;
};

// Makes this thread's share (if it has one) at least bytes: a decoder's
// pixels and working buffers, all it will allocate, before it allocates
// them. Claims of one job do not add up; the largest counts.
void ClaimDecodeMemory(int64_t bytes);
