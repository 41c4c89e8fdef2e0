#include "image/write/deflate_libdeflate.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "image/write/deflate_libdeflate_join.h"
#include "image/image_size.h"
#include "image/parallel_jobs.h"
#include "image/pixel_memory.h"
#include "image/write/png_filtered_bytes.h"

namespace {

bool IsLibdeflateLevel(int level)
{
  return level >= 0 && level <= SMALLEST_LEVEL;
}

struct CompressorFree {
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

// Uninitialised bytes kept for the next range: each thread touches fresh
// memory once, not once per range.
class Scratch {
public:
  uint8_t* Reserve(size_t size)
  {
    if (_capacity < size) {
      _bytes.reset(new uint8_t[size]);
      _capacity = size;
    }
    return _bytes.get();
  }

private:
  std::unique_ptr<uint8_t[]> _bytes;
  size_t _capacity = 0;
};

// What a thread needs for a range.
struct RangeWork {
  std::unique_ptr<libdeflate_compressor, CompressorFree> compressor;
  Scratch filtered, compressed;
};

// Works handed from range to range; there are never more than threads.
class WorkPool {
public:
  explicit WorkPool(int level) : _level(level) {}

  std::unique_ptr<RangeWork> Take()
  {
    {
      std::lock_guard lock(_guard);
      if (!_idle.empty()) {
        std::unique_ptr<RangeWork> work = std::move(_idle.back());
        _idle.pop_back();
        return work;
      }
    }
    auto work = std::make_unique<RangeWork>();
    // With the level checked, libdeflate gives no compressor only for want
    // of memory.
    work->compressor.reset(libdeflate_alloc_compressor(_level));
    if (!work->compressor)
      throw std::bad_alloc();
    return work;
  }

  void Give(std::unique_ptr<RangeWork> work)
  {
    std::lock_guard lock(_guard);
    _idle.push_back(std::move(work));
  }

private:
  int _level;
  std::mutex _guard;
  std::vector<std::unique_ptr<RangeWork>> _idle;
};

bool CompressRange(const Pixmap& pixmap, const RowFilterPlan& plan, Range range, bool last, RangeWork& work,
                   DeflatedRange& result)
{
  const auto length = static_cast<size_t>(range.end - range.begin);
  uint8_t* filtered = work.filtered.Reserve(length);
  size_t at = 0;
  FilteredBytes(pixmap, plan).Read(range.begin, range.end, [&](const uint8_t* data, int64_t size) {
    std::memcpy(filtered + at, data, static_cast<size_t>(size));
    at += static_cast<size_t>(size);
  });
  const size_t bound = libdeflate_deflate_compress_bound(work.compressor.get(), length);
  uint8_t* compressed = work.compressed.Reserve(bound);
  // libdeflate gives 0 only when the output does not fit, which its bound
  // rules out; should it happen, the write fails.
  const size_t size = libdeflate_deflate_compress(work.compressor.get(), filtered, length, compressed, bound);
  if (size == 0)
    return false;
  result.bytes.assign(compressed, compressed + size);
  // Never fails on what libdeflate wrote; if it did, the stream would be
  // broken, so the write fails instead.
  if (!last && !MakeJoinable(result.bytes))
    return false;
  result.adler = libdeflate_adler32(1, filtered, length);
  return true;
}

} // namespace

ZlibPieces DeflateWholeLibdeflate(const Pixmap& pixmap, PngFilter filter, int level, int32_t threads)
{
  if (!IsLibdeflateLevel(level))
    return {};
  const int64_t rowBytes = PngRawRows(pixmap).Bytes() + 1;
  const std::optional<int64_t> total = BlockBytes(rowBytes, pixmap.height);
  if (!total)
    return {};
  const std::shared_ptr<PixelBlock> filtered = Block(*total);
  const RowFilterPlan plan = PlanRowFilters(pixmap, filter, threads);
  const std::vector<Range> ranges = PlanRowRanges(pixmap.height, rowBytes, threads);
  RunJobs(static_cast<int32_t>(ranges.size()), threads, [&](int32_t i) {
    const Range range = ranges[static_cast<size_t>(i)];
    uint8_t* at = filtered->bytes() + rowBytes * range.begin;
    FilteredBytes(pixmap, plan).Read(rowBytes * range.begin, rowBytes * range.end,
                                     [&](const uint8_t* data, int64_t size) {
                                       std::memcpy(at, data, static_cast<size_t>(size));
                                       at += size;
                                     });
  });

  const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(level));
  if (!compressor)
    throw std::bad_alloc(); // the level is known good: only memory fails it
  const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), static_cast<size_t>(*total));
  const std::shared_ptr<PixelBlock> out = Block(static_cast<int64_t>(bound));
  ReleaseCachedBlocks();
  const size_t size =
      libdeflate_zlib_compress(compressor.get(), filtered->bytes(), static_cast<size_t>(*total), out->bytes(), bound);
  if (size == 0)
    return {};
  return ZlibPieces{std::vector<uint8_t>(out->bytes(), out->bytes() + size)};
}

ZlibPieces DeflateRangesLibdeflate(const Pixmap& pixmap, PngFilter filter, int level, int32_t threads,
                                    int64_t minBytes)
{
  if (!IsLibdeflateLevel(level))
    return {};
  WorkPool pool(level);
  const RowFilterPlan plan = PlanRowFilters(pixmap, filter, threads);
  return CompressInRanges(pixmap, threads, minBytes, level, 0,
                          [&](Range range, bool last, DeflatedRange& result, const auto& advance) {
                            std::unique_ptr<RangeWork> work = pool.Take();
                            const bool done = CompressRange(pixmap, plan, range, last, *work, result);
                            pool.Give(std::move(work));
                            advance(range.end - range.begin);
                            return done;
                          });
}
