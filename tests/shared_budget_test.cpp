// The budget that sheets running at once share: the shares held together
// stay within it, a sheet larger than all of it runs once it is alone, and a
// sheet that holds a share never waits for more (no two wait on each other).

#include "image/shared_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "image/parallel_jobs.h"

namespace test {
namespace {

using namespace std::chrono_literals;

TEST(SharedBudget, SharesHeldTogetherStayWithinTheBudget)
{
  SharedMemoryBudget budget(100);
  std::atomic<int64_t> most{0};
  RunJobs(48, 8, [&](int32_t i) {
    const BudgetShare share(budget);
    ClaimDecodeMemory(30 + i % 3 * 10);
    // A later, smaller claim of the same sheet adds nothing.
    ClaimDecodeMemory(10);
    const int64_t held = budget.Held();
    int64_t seen = most;
    while (held > seen && !most.compare_exchange_weak(seen, held)) {
    }
    std::this_thread::sleep_for(1ms);
  });
  EXPECT_LE(most, 100);
  EXPECT_EQ(budget.Held(), 0);
}

TEST(SharedBudget, ASheetLargerThanTheBudgetRunsOnceAlone)
{
  SharedMemoryBudget budget(100);
  std::promise<void> claimed;
  std::atomic<bool> givenBack{false};
  std::thread other([&] {
    const BudgetShare share(budget);
    ClaimDecodeMemory(10);
    claimed.set_value();
    std::this_thread::sleep_for(50ms);
    givenBack = true;
  });
  claimed.get_future().wait();
  {
    const BudgetShare share(budget);
    ClaimDecodeMemory(500);
    EXPECT_TRUE(givenBack);
    EXPECT_EQ(budget.Held(), 500);
  }
  other.join();
  EXPECT_EQ(budget.Held(), 0);
}

TEST(SharedBudget, ASheetHoldingAShareNeverWaitsForMore)
{
  SharedMemoryBudget budget(100);
  std::promise<void> claimed, done;
  std::atomic<bool> waitedOut{false};
  std::thread other([&] {
    const BudgetShare share(budget);
    ClaimDecodeMemory(40);
    claimed.set_value();
    waitedOut = done.get_future().wait_for(10s) == std::future_status::timeout;
  });
  claimed.get_future().wait();
  {
    const BudgetShare share(budget);
    ClaimDecodeMemory(50);
    ClaimDecodeMemory(300); // past the budget with the other share held
    EXPECT_EQ(budget.Held(), 340);
    done.set_value();
  }
  other.join();
  EXPECT_FALSE(waitedOut);
}

TEST(SharedBudget, WithoutAShareAClaimCostsNothing)
{
  SharedMemoryBudget budget(100);
  ClaimDecodeMemory(int64_t{1} << 40);
  EXPECT_EQ(budget.Held(), 0);
}

} // namespace
} // namespace test
