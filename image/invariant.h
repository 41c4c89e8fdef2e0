#pragma once
// SPRITESTRIP_ASSERT(condition): what the code relies on, checked where the
// sanitizer and fuzz builds define SPRITESTRIP_CHECKS and compiled away
// everywhere else, since it stands in hot loops. A failed check prints
// where it failed and aborts: it is a fault of the program, never of its
// input.

#ifdef SPRITESTRIP_CHECKS
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void SpritestripAssertFailed(const char* condition, const char* file, int line)
{
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
  std::abort();
}

#define SPRITESTRIP_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : SpritestripAssertFailed(#condition, __FILE__, __LINE__))
#else
// Not evaluated, but still compiled: what it names stays used.
#define SPRITESTRIP_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
