#pragma once
// A double in its shortest round-trip form, as std::to_chars(first, last,
// value) writes it: the fewest significant digits that read back as the
// same value, fixed or scientific, whichever is shorter (fixed on a tie).
// libc++ 14, which the web page's compiler brings, has no floating-point
// to_chars; ShortestDoubleByPrintf gives the same text through printf.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string ShortestDoubleByPrintf(double value)
{
  char scientific[40];
  int digits = 1;
  for (; digits < 17; ++digits) {
    std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
    if (std::strtod(scientific, nullptr) == value)
      break;
  }
  std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
  const char* e = scientific;
  while (*e && *e != 'e')
    ++e;
  const int exponent = *e ? std::atoi(e + 1) : 0;
  char fixed[400];
  std::snprintf(fixed, sizeof fixed, "%.*f", digits - 1 - exponent > 0 ? digits - 1 - exponent : 0, value);
  const std::string f(fixed), s(scientific);
  return f.size() <= s.size() ? f : s;
}

inline std::string ShortestDouble(double value)
{
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
#else
  return ShortestDoubleByPrintf(value);
#endif
}
