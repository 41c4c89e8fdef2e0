/*
 * Turns a row into a type byte and the differences from its predictions. Row gets the row and the
 * one above, then runs either the fixed type's filter or each candidate in turn, keeping the
 * smallest sum. Channel count and type are template arguments, so the inner loops hold no choice
 * and a table lookup picks the function.
 */
#include "image/write/png_row_filter.h"

#include <cstdlib>
#include <limits>
#include <utility>

#include "image/write/png_filter_kernels.h"

namespace {

using png_filter::FilterSpan;
using png_filter::Magnitude;
using png_filter::Predict;
using png_filter::SPAN;

constexpr size_t NO_LIMIT = std::numeric_limits<size_t>::max();

// Filters count samples into out[1...] with type byte out[0] and gives the
// sum of signed magnitudes, stopping early once it passes limit (the row is
// then incomplete and will not be chosen).
template <int Channels, int Type>
size_t FilterWith(const uint8_t* above, const uint8_t* row, size_t count, uint8_t* out, size_t limit)
{
  out[0] = static_cast<uint8_t>(Type);
  uint8_t* samples = out + 1;
  size_t sum = 0;
  // The first pixel has no left neighbour, so a and c are 0 here; FilterSpan reads Channels bytes
  // back and can only start after it.
  const size_t first = count < Channels ? count : Channels;
  for (size_t i = 0; i < first; ++i) {
    const uint8_t v = static_cast<uint8_t>(row[i] - Predict<Type>(0, above[i], 0));
    samples[i] = v;
    sum += Magnitude(v);
  }
  // Spans end at count: 600 samples of 3 channels go as [3, 259), [259, 515) and [515, 600).
  for (size_t at = first; at < count && sum <= limit; at += SPAN)
    sum += FilterSpan<Channels, Type>(above, row, at, count - at < SPAN ? count : at + SPAN, samples);
  return sum;
}

using FilterFunction = size_t (*)(const uint8_t*, const uint8_t*, size_t, uint8_t*, size_t);

template <int Channels>
constexpr FilterFunction FILTERS_OF[5] = {FilterWith<Channels, 0>, FilterWith<Channels, 1>, FilterWith<Channels, 2>,
                                          FilterWith<Channels, 3>, FilterWith<Channels, 4>};

const FilterFunction* FiltersFor(int32_t channels)
{
  switch (channels) {
  case 1: return FILTERS_OF<1>;
  case 3: return FILTERS_OF<3>;
  default: return FILTERS_OF<4>;
  }
}

} // namespace

uint32_t PngFilterCandidates(const Pixmap& pixmap, PngFilter filter)
{
  if (filter != PngFilter::ADAPTIVE)
    return 1u << static_cast<int>(filter);
  uint32_t candidates = 0x1F;
  // With zeros above, up gives the same bytes as none, and Paeth the same as sub. A 1 x 1 image
  // loses both sets of bits and keeps only none.
  if (pixmap.height == 1)
    candidates &= ~((1u << 2) | (1u << 3) | (1u << 4));
  if (pixmap.width == 1)
    candidates &= ~((1u << 1) | (1u << 3) | (1u << 4));
  return candidates;
}

PngRowFilter::PngRowFilter(const Pixmap& pixmap, PngFilter filter)
    : _rows(pixmap), _filter(filter), _candidates(PngFilterCandidates(pixmap, filter)),
      _channels(PngLayoutFor(pixmap.format).channels)
{
  const auto bytes = static_cast<size_t>(Bytes());
  _best.resize(bytes);
  if (filter == PngFilter::ADAPTIVE)
    _trial.resize(bytes);
}

const uint8_t* PngRowFilter::Row(int32_t y)
{
  const auto count = static_cast<size_t>(_rows.Bytes());
  const uint8_t* above = nullptr;
  if (y == 0) {
    _zeros.resize(count);
    above = _zeros.data();
  } else {
    // The kept pointer is used only for the row directly above, as one more Row call leaves it
    // valid; otherwise that row is fetched first.
    above = _lastRow == y - 1 ? _last : _rows.Row(y - 1);
  }
  const uint8_t* row = _rows.Row(y);
  _lastRow = y, _last = row;

  const FilterFunction* filters = FiltersFor(_channels);
  if (_filter != PngFilter::ADAPTIVE) {
    filters[static_cast<int>(_filter)](above, row, count, _best.data(), NO_LIMIT);
    return _best.data();
  }
  size_t least = NO_LIMIT;
  for (int type = 0; type < 5; ++type) {
    if (!(_candidates & (1u << type)))
      continue;
    const size_t sum = filters[type](above, row, count, _trial.data(), least);
    // A trial stopped early has passed least, so it fails here too. The strict comparison keeps
    // the earlier type on a tie: sums of 900, 700 and 700 choose the second.
    if (sum < least) {
      least = sum;
      std::swap(_best, _trial);
    }
  }
  return _best.data();
}
