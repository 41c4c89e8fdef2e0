#pragma once
// Cells of a fractional size: a 1024-pixel explosion drawn as 5 x 5 frames
// has cells of 204.8 pixels, which tools lay out at floor(i * 204.8), as
// --grid-count cuts them. No grid of whole pixels fits such a sheet
// without inventing a gap.

#include <cstdint>
#include <vector>

// The count n of cells along an axis, given whether each line holds
// content, when the content lies in n runs of lines (runs closer than a
// quarter of the widest empty run between runs taken as one), run k within cell k of
// size / n (cell k spans floor(k * size / n) up to floor((k + 1) * size / n)),
// each about the same place in its cell (within a fifth of the cell);
// 0 when it does not, when three runs or more are evenly spaced (a grid of
// whole pixels), or when the cells would be whole pixels. Two runs prove
// little: the caller needs three along one axis.
int32_t FractionalCount(const std::vector<uint8_t>& lineHasContent);

// The cell of a count grid of count cells over size lines that holds line.
inline int64_t CountedCellOf(int64_t line, int64_t size, int64_t count)
{
  return ((line + 1) * count - 1) / size;
}
