#pragma once
// Numbered jobs spread over threads: the calling thread works too, and each
// job is taken by whichever thread is free next.

#include <cstdint>
#include <functional>

// threads as given, or for 0 (and below) as many as the hardware runs at once.
int32_t ResolveThreads(int32_t threads);

// Runs job(0) ... job(count - 1), each exactly once, on at most threads
// threads including the caller, and returns when all are done. A thread
// that cannot be started leaves its share to the others. When a job
// throws, the jobs not yet started are skipped, and once every thread is
// done the first exception is raised again on the calling thread.
void RunJobs(int32_t count, int32_t threads, const std::function<void(int32_t)>& job);
