#pragma once
// Sprites whose pixels repeat an earlier sprite's, so the result can hold
// each picture once and let every frame point at it.

#include <cstddef>
#include <vector>

#include "core/sprite.h"

// For each sprite, the first sprite in cut order with the same size, pixel
// format and pixels: itself when none comes before it. Pixels are hashed
// first and compared byte for byte only where the hashes meet; pixels made
// to share a hash are sorted, so n sprites take at most O(n log n)
// comparisons whatever they hold.
std::vector<size_t> FindDuplicates(const std::vector<Sprite>& sprites);

// How many sprites repeat an earlier one.
size_t CountShared(const std::vector<size_t>& original);
