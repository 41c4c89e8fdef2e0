/*
 * Keeps the count of bytes held under one mutex. A thread-local pointer leads ClaimDecodeMemory to
 * the thread's newest share; each share restores the one before it, so shares must end on their
 * own thread, newest first.
 */
#include "image/shared_budget.h"

namespace {

thread_local BudgetShare* threadShare = nullptr;

} // namespace

int64_t SharedMemoryBudget::Held()
{
  const std::lock_guard lock(_guard);
  return _held;
}

void SharedMemoryBudget::Raise(int64_t& held, int64_t bytes)
{
  std::unique_lock lock(_guard);
  if (bytes <= held)
    return;
  // For bytes above the whole budget the difference is negative, leaving only _held == 0 to end
  // the wait.
  if (held == 0)
    _changed.wait(lock, [&] { return _held == 0 || _held <= _bytes - bytes; });
  _held += bytes - held;
  held = bytes;
}

void SharedMemoryBudget::GiveBack(int64_t& held)
{
  {
    const std::lock_guard lock(_guard);
    _held -= held;
    held = 0;
  }
  _changed.notify_all();
}

BudgetShare::BudgetShare(SharedMemoryBudget& budget) : _budget(budget), _before(threadShare)
{
  threadShare = this;
}

BudgetShare::~BudgetShare()
{
  threadShare = _before;
  _budget.GiveBack(_held);
}

void ClaimDecodeMemory(int64_t bytes)
{
  if (threadShare)
    threadShare->Claim(bytes);
}
