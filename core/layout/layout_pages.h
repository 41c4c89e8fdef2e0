#pragma once
// Free-rectangle packing onto many pages of one size. Every page keeps its
// free rectangles while it has any, and each box goes to the first page
// with room for it, wherever earlier boxes left that room. The pages' free
// extents sit in a tree, so finding that page costs the logarithm of the
// pages, not their number: the time grows with the boxes, however many
// pages they fill.

#include <cstdint>
#include <vector>

#include "core/layout/layout.h"
#include "core/layout/layout_maxrects.h"

// Places the sizes, each with gap pixels right and below (which may hang
// over the page's edge), in the order given onto pages of width x height,
// each by rule; with turn a box may lie turned a quarter. Each page's size
// is its boxes' bounds. Throws ResultTooLarge past pageLimit pages.
Layout PackPages(const std::vector<SpriteSize>& sizes, const std::vector<size_t>& order, int64_t width,
                 int64_t height, int64_t gap, FreeRectRule rule, bool turn, int64_t pageLimit);
