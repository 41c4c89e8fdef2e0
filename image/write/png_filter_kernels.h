#pragma once
// The loops under PNG's row filters, shared by the filter of whole rows
// (image/write/png_row_filter.h) and the one of rows filtered a stretch at a time
// (image/png_wide_rows.h), so that both give the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/write/png_row_filter.h"

namespace png_filter {

template <int Type>
inline uint8_t Predict(int a, int b, int c)
{
  if constexpr (Type == 1)
    return static_cast<uint8_t>(a);
  else if constexpr (Type == 2)
    return static_cast<uint8_t>(b);
  else if constexpr (Type == 3)
    return static_cast<uint8_t>((a + b) >> 1);
  else if constexpr (Type == 4)
    return PaethPredictor(a, b, c);
  else
    return 0;
}

// A byte read as a signed magnitude: v below 128, 256 - v from 128 on.
inline uint32_t Magnitude(uint8_t v)
{
  return static_cast<uint32_t>(std::abs(static_cast<int8_t>(v)));
}

// The running sum is checked against a limit once per span rather than
// once per byte: a loop without an exit vectorises. A span's sum fits 32
// bits.
inline constexpr size_t SPAN = 256;

// Filters samples [from, to), from at least Channels, and gives their sum;
// at most SPAN of them unless the sum cannot pass 32 bits.
template <int Channels, int Type>
uint32_t FilterSpan(const uint8_t* __restrict above, const uint8_t* __restrict row, size_t from, size_t to,
                    uint8_t* __restrict samples)
{
  uint32_t sum = 0;
  for (size_t i = from; i < to; ++i) {
    const uint8_t v = static_cast<uint8_t>(row[i] - Predict<Type>(row[i - Channels], above[i], above[i - Channels]));
    samples[i] = v;
    sum += Magnitude(v);
  }
  return sum;
}

} // namespace png_filter
