#pragma once
// One axis of a grid found on a sheet: where its cells start and end.

#include <cstdint>

struct AxisGrid {
  int32_t cell, gap, offset, count;

  int32_t Period() const { return cell + gap; }
  int64_t End() const { return offset + int64_t{count} * Period() - gap; }
  // The cell holding line, or -1 for a margin or a gap.
  int64_t CellOf(int64_t line) const
  {
    const int64_t k = (line - offset) / Period();
    return line < offset || k >= count || line - offset - k * Period() >= cell ? -1 : k;
  }
  int64_t Start(int64_t k) const { return offset + k * Period(); }
  bool operator==(const AxisGrid&) const = default;
};
