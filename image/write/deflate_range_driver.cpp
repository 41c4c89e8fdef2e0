#include "image/write/deflate_range_driver.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>

#include "console/progress.h"
#include "image/big_endian.h"
#include "image/parallel_jobs.h"
#include "image/pixel_memory.h"
#include "image/write/png_raw_rows.h"

namespace {

// zlib's two header bytes: the method and window (CMF), then the level class
// and a check making the pair a multiple of 31 (FLG), as zlib itself writes
// them for these settings.
void AppendHeader(std::vector<uint8_t>& out, int32_t level, int strategy)
{
  const int levelClass = strategy >= Z_HUFFMAN_ONLY || level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = ((Z_DEFLATED + ((DEFLATE_WINDOW_BITS - 8) << 4)) << 8) | (levelClass << 6);
  header += 31 - header % 31;
  out.resize(out.size() + 2);
  StoreBigEndian16(out.data() + out.size() - 2, static_cast<uint16_t>(header));
}

void AppendBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
  out.resize(out.size() + 4);
  StoreBigEndian32(out.data() + out.size() - 4, value);
}

// The ranges, in order, as one zlib stream: zlib's header for level and
// strategy in front, the ranges' combined Adler-32 at the end.
ZlibPieces JoinRanges(std::vector<DeflatedRange> ranges, int32_t level, int strategy)
{
  ZlibPieces pieces;
  pieces.emplace_back();
  AppendHeader(pieces.back(), level, strategy);
  uLong adler = ranges.front().adler;
  for (size_t i = 1; i < ranges.size(); ++i) {
    // Only the length modulo Adler-32's prime matters to the combination;
    // reducing it keeps it within zlib's offset type on every host.
    adler = adler32_combine(adler, ranges[i].adler, static_cast<z_off_t>(ranges[i].length % 65521));
  }
  for (DeflatedRange& range : ranges)
    pieces.push_back(std::move(range.bytes));
  AppendBigEndian32(pieces.back(), static_cast<uint32_t>(adler));
  return pieces;
}

} // namespace

std::vector<Range> PlanRanges(int64_t total, int32_t threads, int64_t minSize, int32_t perThread)
{
  const int64_t threadCount = ResolveThreads(threads);
  const int64_t most = threadCount * std::max(perThread, 1);
  const int64_t count = threadCount == 1 ? 1 : std::clamp<int64_t>(total / std::max<int64_t>(1, minSize), 1, most);
  std::vector<Range> ranges;
  // total / count * i + total % count * i / count: total * i / count without
  // multiplying past 64 bits.
  const auto at = [&](int64_t i) { return total / count * i + total % count * i / count; };
  for (int64_t i = 0; i < count; ++i)
    ranges.push_back({at(i), at(i + 1)});
  return ranges;
}

std::vector<Range> PlanRowRanges(int32_t rows, int64_t rowBytes, int32_t threads, int64_t minBytes)
{
  // The smallest range counted in rows, so that nothing multiplies to past
  // 64 bits.
  const int64_t minRows = std::max<int64_t>(1, (minBytes + rowBytes - 1) / rowBytes);
  return PlanRanges(rows, threads, minRows, 1);
}

ZlibPieces CompressInRanges(const Pixmap& pixmap, int32_t threads, int64_t minBytes, int32_t level, int strategy,
                             const RangeJob& job)
{
  // Nothing here needs a large block: blocks kept for reuse go back.
  ReleaseCachedBlocks();
  const int64_t total = (PngRawRows(pixmap).Bytes() + 1) * pixmap.height;
  const std::vector<Range> ranges = PlanRanges(total, threads, minBytes);
  std::vector<DeflatedRange> results(ranges.size());
  const auto count = static_cast<int32_t>(ranges.size());
  std::atomic<int64_t> done{0};
  std::atomic<bool> failed{false};
  const std::function<void(int64_t)> advance = [&](int64_t bytes) { UpdateProgress(done += bytes, total); };
  RunJobs(count, threads, [&](int32_t i) {
    const Range range = ranges[static_cast<size_t>(i)];
    DeflatedRange& result = results[static_cast<size_t>(i)];
    // Once one range has failed, the stream is lost: the rest are skipped.
    if (!failed && !job(range, i + 1 == count, result, advance))
      failed = true;
    result.length = range.end - range.begin;
  });
  if (failed)
    return {};
  return JoinRanges(std::move(results), level, strategy);
}

int64_t PiecesSize(const ZlibPieces& pieces)
{
  int64_t size = 0;
  for (const auto& piece : pieces)
    size += static_cast<int64_t>(piece.size());
  return size;
}
