/*
 * Filters all rows into one block on several threads, then compresses that block in a single
 * libdeflate call on the calling thread. The filtering must be complete before the compressor
 * starts, since it reads the whole block at once. Failures on the way, a std::bad_alloc included,
 * end as an empty vector.
 */
#include "image/fast_deflate.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "image/deflate_ranges.h"
#include "image/image_size.h"
#include "image/parallel_jobs.h"
#include "image/pixel_memory.h"

namespace {

struct TCompressorFree {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Memory for the filtered image and the stream, taken from the blocks the
// sprites gave back where they suffice.
std::shared_ptr<PixelBlock> Block(int64_t bytes)
{
  std::shared_ptr<PixelBlock> block = PixelBlock::Allocate(static_cast<size_t>(bytes));
  if (!block)
    throw std::bad_alloc();
  return block;
}

} // namespace

std::vector<uint8_t> DeflateWhole(const TPixmap& pixmap, PngFilter filter, int level, int32_t threads)
{
  try {
    // The extra byte is the filter type that PNG puts in front of each row.
    const int64_t rowBytes = TPngRawRows(pixmap).Bytes() + 1;
    const std::optional<int64_t> total = BlockBytes(rowBytes, pixmap.height);
    if (!total)
      return {};
    const std::shared_ptr<PixelBlock> filtered = Block(*total);
    const std::vector<TRowRange> ranges = PlanRanges(pixmap.height, rowBytes, threads);
    // Row y has its fixed place at rowBytes * y and the ranges do not overlap, so the jobs write
    // side by side without a lock.
    const bool done = RunJobs(static_cast<int32_t>(ranges.size()), threads, [&](int32_t i) {
      const TRowRange range = ranges[static_cast<size_t>(i)];
      TPngRowFilter rows(pixmap, filter);
      for (int32_t y = range.first; y < range.end; ++y)
        std::memcpy(filtered->bytes() + rowBytes * y, rows.Row(y), static_cast<size_t>(rowBytes));
    });
    if (!done)
      return {};

    const std::unique_ptr<libdeflate_compressor, TCompressorFree> compressor(libdeflate_alloc_compressor(level));
    if (!compressor)
      return {};
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), static_cast<size_t>(*total));
    const std::shared_ptr<PixelBlock> out = Block(static_cast<int64_t>(bound));
    // Comes after both blocks are taken, so that they could still be served from the cache, and
    // before the compressor runs, so that unused blocks do not stay around meanwhile.
    ReleaseCachedBlocks();
    const size_t size =
        libdeflate_zlib_compress(compressor.get(), filtered->bytes(), static_cast<size_t>(*total), out->bytes(), bound);
    if (size == 0)
      return {};
    return std::vector<uint8_t>(out->bytes(), out->bytes() + size);
  } catch (const std::bad_alloc&) {
    return {};
  }
}
