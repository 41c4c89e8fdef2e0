// The printf route to the shortest round-trip text, which the web page's
// compiler uses for Godot's floats, against std::to_chars.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "core/atlas/shortest_double.h"

namespace {

std::string ByToChars(double value)
{
  char digits[40];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

TEST(ShortestDouble, PrintfRouteWritesWhatToCharsWrites)
{
  std::vector<double> values = {0.0,    1.0,     10.0,   12.0,     100.0,   1000.0,  123456.0, 1e15,   1e16,
                                1e20,   1e21,    1e23,   0.1,      0.25,    1.0 / 3, 2.0 / 3,  0.001,  0.0001,
                                0.00001, 1e-7,   5e-324, 1.7976931348623157e308,   -0.5,     -12.0,  0.083,
                                16.666666666666668, 41.666666666666664, 1234.5678, 9.999999999999999e22};
  // Frame durations and speeds as Godot files carry them.
  for (int fps = 1; fps <= 1000; fps += 7)
    values.push_back(1.0 / fps), values.push_back(fps), values.push_back(1000.0 / fps);
  for (double v = 1e-10; v < 1e30; v *= 7.3)
    values.push_back(v);
  for (const double value : values)
    EXPECT_EQ(ShortestDoubleByPrintf(value), ByToChars(value)) << ByToChars(value);
}

} // namespace
