/*
 * Converts a row of pixels between any two of six formats, passing each pixel through a 32-bit
 * ARGB value; a table built at compile time holds one converter per pair.
 */
#include <array>
#include <utility>

#include "image/pixel_format.h"

namespace {

using RowConverter = void (*)(const uint8_t*, uint8_t*, int64_t);

template <int32_t From, int32_t To>
void ConvertPixels(const uint8_t* source, uint8_t* target, int64_t count)
{
  constexpr int32_t in = BytesPerPixel(From);
  constexpr int32_t out = BytesPerPixel(To);
  for (int64_t i = 0; i < count; ++i, source += in, target += out)
    StoreArgb<To>(target, LoadArgb<From>(source));
}

template <int32_t From, size_t... To>
constexpr std::array<RowConverter, 6> ConvertersFrom(std::index_sequence<To...>)
{
  // Formats count from 1 and the sequence from 0, so To = 0 yields the converter to format 1.
  return {ConvertPixels<From, static_cast<int32_t>(To + 1)>...};
}

template <size_t... From>
constexpr std::array<std::array<RowConverter, 6>, 6> AllConverters(std::index_sequence<From...>)
{
  return {ConvertersFrom<static_cast<int32_t>(From + 1)>(std::make_index_sequence<6>())...};
}

// [from - 1][to - 1]: the format pair is chosen once per row.
constexpr auto CONVERTERS = AllConverters(std::make_index_sequence<6>());

} // namespace

void ConvertRow(const uint8_t* source, PixelFormat sourceFormat, uint8_t* target, PixelFormat targetFormat, int64_t count)
{
  // A negative count would become a huge size_t in the memmove below.
  if (count <= 0)
    return;
  if (sourceFormat == targetFormat) {
    std::memmove(target, source, static_cast<size_t>(count * BytesPerPixel(sourceFormat)));
    return;
  }
  // Both formats must lie in 1 to 6, or the lookup leaves the table.
  CONVERTERS[sourceFormat - 1][targetFormat - 1](source, target, count);
}
