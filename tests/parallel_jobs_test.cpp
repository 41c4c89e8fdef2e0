// Numbered jobs on threads: each runs exactly once on no more threads than
// given, and an exception a job raises, on whichever thread, reaches the
// caller as it was raised.

#include "image/parallel_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test {
namespace {

TEST(ParallelJobs, EveryJobRunsOnceOnAtMostTheThreadsGiven)
{
  for (const int32_t threads : {1, 3, 64}) {
    for (const int32_t count : {0, 1, 7, 200}) {
      SCOPED_TRACE(std::to_string(count) + " jobs on " + std::to_string(threads) + " threads");
      std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
      std::mutex guard;
      std::set<std::thread::id> workers;
      RunJobs(count, threads, [&](int32_t i) {
        ++runs[static_cast<size_t>(i)];
        const std::lock_guard lock(guard);
        workers.insert(std::this_thread::get_id());
      });
      for (const std::atomic<int>& run : runs)
        EXPECT_EQ(run, 1);
      EXPECT_LE(static_cast<int32_t>(workers.size()), std::min(threads, count));
    }
  }
}

struct JobFault {
  int32_t job;
};

TEST(ParallelJobs, AnExceptionFromAHelperThreadReachesTheCaller)
{
  // Two jobs on two threads: a job on the caller waits until the helper's
  // job has raised, so the exception always comes from the helper.
  const std::thread::id caller = std::this_thread::get_id();
  struct Case {
    const char* name;
    std::function<void(int32_t)> raise;
  } cases[] = {
      {"JobFault", [](int32_t i) { throw JobFault{i}; }},
      {"bad_alloc", [](int32_t) { throw std::bad_alloc(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> raised{false};
    std::string caught = "nothing";
    try {
      RunJobs(2, 2, [&](int32_t i) {
        if (std::this_thread::get_id() == caller) {
          while (!raised)
            std::this_thread::yield();
          return;
        }
        raised = true;
        c.raise(i);
      });
    } catch (const JobFault& fault) {
      caught = fault.job == 0 || fault.job == 1 ? "JobFault" : "JobFault of no job";
    } catch (const std::bad_alloc&) {
      caught = "bad_alloc";
    } catch (...) {
      caught = "something else";
    }
    EXPECT_EQ(caught, c.name);
  }
}

TEST(ParallelJobs, JobsNotYetStartedAreSkippedOnceOneHasRaised)
{
  std::atomic<int32_t> ran{0};
  EXPECT_THROW(RunJobs(1000, 1,
                       [&](int32_t i) {
                         ++ran;
                         if (i == 3)
                           throw JobFault{i};
                       }),
               JobFault);
  EXPECT_EQ(ran, 4);
}

} // namespace
} // namespace test
