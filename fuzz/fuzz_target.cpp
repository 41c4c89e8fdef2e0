/*
 * Points descriptor 1 itself at /dev/null, so printf and std::cout both go quiet; the static's
 * initialiser runs once.
 */
#include "fuzz/fuzz_target.h"

#include <fcntl.h>
#include <unistd.h>

namespace fuzz {

void SilenceStandardOutput()
{
  static const bool silenced = [] {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0)
      return false;
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
    return true;
  }();
  (void)silenced;
}

} // namespace fuzz
