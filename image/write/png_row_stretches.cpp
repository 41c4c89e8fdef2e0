/*
 * Filters any range of a row's pixels through buffers of one piece. AddSums and Filter both call
 * Load for the row and the one above, then run a span function from the second pixel slot on,
 * since the first holds the left neighbour. They share the buffers, so each load overwrites the
 * last.
 */
#include "image/write/png_row_stretches.h"

#include <algorithm>
#include <cstring>

#include "image/write/png_filter_kernels.h"

namespace {

using SpanFunction = uint32_t (*)(const uint8_t*, const uint8_t*, size_t, size_t, uint8_t*);

template <int Channels>
constexpr SpanFunction SPANS_OF[5] = {
    png_filter::FilterSpan<Channels, 0>, png_filter::FilterSpan<Channels, 1>, png_filter::FilterSpan<Channels, 2>,
    png_filter::FilterSpan<Channels, 3>, png_filter::FilterSpan<Channels, 4>};

const SpanFunction* SpansFor(int32_t channels)
{
  switch (channels) {
  case 1: return SPANS_OF<1>;
  case 3: return SPANS_OF<3>;
  default: return SPANS_OF<4>;
  }
}

} // namespace

PngRowStretches::PngRowStretches(const Pixmap& pixmap, int32_t piecePixels)
    : _pixmap(pixmap), _sampleFormat(PngLayoutFor(pixmap.format).format),
      _channels(PngLayoutFor(pixmap.format).channels), _piecePixels(std::clamp(piecePixels, 1, MAX_PIECE_PIXELS))
{
  // One pixel on the left of the piece, which the first filtered pixel
  // predicts from.
  const auto bytes = static_cast<size_t>((int64_t{_piecePixels} + 1) * _channels);
  _row.resize(bytes);
  _above.resize(bytes);
  _filtered.resize(bytes);
}

void PngRowStretches::LoadRow(int32_t y, int64_t from, int64_t to, std::vector<uint8_t>& into)
{
  const auto pixelBytes = static_cast<size_t>(_channels);
  // Column 0 has no left neighbour: a zero pixel takes its slot and the real pixels follow.
  if (from == 0) {
    std::memset(into.data(), 0, pixelBytes);
    ConvertRow(_pixmap.PixelPtr(0, y), _pixmap.format, into.data() + pixelBytes, _sampleFormat, to);
  } else {
    // Starting a pixel early fetches the real neighbour: [100, 150) converts 51 pixels, 99 to 149.
    ConvertRow(_pixmap.PixelPtr(static_cast<int32_t>(from - 1), y), _pixmap.format, into.data(), _sampleFormat,
               to - from + 1);
  }
}

void PngRowStretches::Load(int32_t y, int64_t from, int64_t to)
{
  LoadRow(y, from, to, _row);
  if (y > 0)
    LoadRow(y - 1, from, to, _above);
  else
    std::memset(_above.data(), 0, static_cast<size_t>((to - from + 1) * _channels));
}

void PngRowStretches::AddSums(int32_t y, int64_t from, int64_t to, uint32_t candidates, uint64_t sums[5])
{
  const SpanFunction* spans = SpansFor(_channels);
  // Each piece loads its own left neighbour, so the cuts do not change the sums.
  for (int64_t at = from; at < to; at += _piecePixels) {
    const int64_t end = std::min(to, at + _piecePixels);
    Load(y, at, end);
    const auto samplesEnd = static_cast<size_t>((end - at + 1) * _channels);
    // All candidates read the same loaded rows; _filtered is only scratch here. A piece's sum is
    // at most 2^22 pixels * 4 channels * 128 = 2^31, which fits 32 bits.
    for (int type = 0; type < 5; ++type)
      if (candidates & (1u << type))
        sums[type] += spans[type](_above.data(), _row.data(), static_cast<size_t>(_channels), samplesEnd,
                                  _filtered.data());
  }
}

const uint8_t* PngRowStretches::Filter(int32_t y, int type, int64_t from, int64_t to)
{
  Load(y, from, to);
  SpansFor(_channels)[type](_above.data(), _row.data(), static_cast<size_t>(_channels),
                            static_cast<size_t>((to - from + 1) * _channels), _filtered.data());
  // Output keeps the input's indexes, so the left neighbour's slot is skipped.
  return _filtered.data() + _channels;
}
