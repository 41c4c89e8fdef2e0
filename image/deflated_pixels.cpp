/*
 * Cuts a pixmap into bands of whole rows, deflates each as a raw stream of its own, and rebuilds
 * the pixmap from them. Of packs the rows without gaps before compressing, so the copy does not
 * depend on how the source's rows lie in memory. Inflate places a band by its index and _bandRows
 * alone, so the bands must stay in order and each but the last must hold exactly _bandRows rows.
 */
#include "image/deflated_pixels.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Bands of about this many bytes: the compressor's output buffer is one
// band's worst case, and each band is cheap to keep apart.
constexpr int64_t BAND_BYTES = int64_t{16} << 20;
// libdeflate's quickest level: the copy only has to be small, not smallest.
constexpr int COPY_LEVEL = 1;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

int64_t RowBytes(int32_t width, PixelFormat format)
{
  return int64_t{width} * BytesPerPixel(format);
}

} // namespace

DeflatedPixels DeflatedPixels::Of(const Pixmap& pixmap)
{
  DeflatedPixels copy;
  copy._width = pixmap.width;
  copy._height = pixmap.height;
  copy._format = pixmap.format;
  const int64_t rowBytes = RowBytes(pixmap.width, pixmap.format);
  const int64_t bandRows = BAND_BYTES / std::max<int64_t>(rowBytes, 1);
  // A row larger than a band still gets a band of its own, and the inner max keeps the clamp's
  // bounds valid for a height of 0. With rows of 16384 bytes a band takes 16777216 / 16384 = 1024
  // rows, so 2500 rows become bands of 1024, 1024 and 452.
  copy._bandRows = static_cast<int32_t>(std::clamp<int64_t>(bandRows, 1, std::max(pixmap.height, 1)));
  const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(COPY_LEVEL));
  if (!compressor)
    throw std::bad_alloc();
  std::vector<uint8_t> rows, out;
  for (int32_t y = 0; y < pixmap.height; y += copy._bandRows) {
    const int32_t count = std::min(copy._bandRows, pixmap.height - y);
    rows.resize(static_cast<size_t>(rowBytes * count));
    for (int32_t i = 0; i < count; ++i)
      std::copy_n(pixmap.PixelPtr(0, y + i), rowBytes, rows.data() + rowBytes * i);
    out.resize(libdeflate_deflate_compress_bound(compressor.get(), rows.size()));
    const size_t size = libdeflate_deflate_compress(compressor.get(), rows.data(), rows.size(), out.data(), out.size());
    // Copies just the compressed bytes, so out can serve the next band and no band keeps its
    // worst-case size.
    copy._bands.emplace_back(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
  }
  return copy;
}

PixmapRef DeflatedPixels::Inflate() const
{
  PixmapRef pixmap = Pixmap::Create(_width, _height, _format);
  const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
  if (!pixmap || !decompressor)
    throw std::bad_alloc();
  const int64_t rowBytes = RowBytes(_width, _format);
  std::vector<uint8_t> rows;
  for (size_t band = 0; band < _bands.size(); ++band) {
    const auto y = static_cast<int32_t>(static_cast<int64_t>(band) * _bandRows);
    const int32_t count = std::min(_bandRows, _height - y);
    // The size must be exact: given no place for the actual length, libdeflate treats shorter
    // output as an error.
    rows.resize(static_cast<size_t>(rowBytes * count));
    // The bands are our own, so they inflate to exactly their rows.
    libdeflate_deflate_decompress(decompressor.get(), _bands[band].data(), _bands[band].size(), rows.data(),
                                  rows.size(), nullptr);
    for (int32_t i = 0; i < count; ++i)
      std::copy_n(rows.data() + rowBytes * i, rowBytes, pixmap->PixelPtr(0, y + i));
  }
  return pixmap;
}
