#include "image/parallel_jobs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

int32_t ResolveThreads(int32_t threads)
{
  if (threads > 0)
    return threads;
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

void RunJobs(int32_t count, int32_t threads, const std::function<void(int32_t)>& job)
{
  std::atomic<int32_t> next{0};
  std::atomic<bool> failed{false};
  // Written by the one thread that sets failed first; read after the joins.
  std::exception_ptr error;
  auto work = [&]() noexcept {
    for (int32_t i; (i = next.fetch_add(1)) < count;) {
      try {
        job(i);
      } catch (...) {
        if (!failed.exchange(true))
          error = std::current_exception();
        next = count;
      }
    }
  };
  std::vector<std::thread> helpers;
  const int32_t wanted = std::min(ResolveThreads(threads), count) - 1;
  try {
    helpers.reserve(static_cast<size_t>(std::max(wanted, 0)));
    for (int32_t t = 0; t < wanted; ++t)
      helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads: the rest of the jobs fall to those already running.
  } catch (const std::bad_alloc&) {
  }
  work();
  for (std::thread& helper : helpers)
    helper.join();
  if (error)
    std::rethrow_exception(error);
}
