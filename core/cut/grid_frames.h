#pragma once
// Whether the cells of a grid hold frames of one animation: the evidence
// that lets a grid of few cells (2 x 2, or one row) be believed when no
// content meets the cells' edges.

#include <vector>

#include "core/box.h"
#include "core/cut/grid_axis.h"

// Whether every cell holds content of a few groups (eight at most, in
// three runs of lines or fewer each way), no group reaches out of its cell, and
// the box of each cell's content sits at about the same place in its cell
// with about the same size (within a fifth of the cell), without filling
// it: one figure drawn again and again. Blocks filling their cells and
// sprites of any size are no animation.
bool CellsHoldAlikeFrames(const std::vector<Box>& groups, const AxisGrid& across, const AxisGrid& down);
