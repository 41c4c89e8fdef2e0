#include "image/deflate_ranges.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>

#include "console/progress.h"
#include "image/big_endian.h"
#include "image/parallel_jobs.h"
#include "image/pixel_memory.h"

namespace {

// Deflate's window: how far back a match may reach.
constexpr int WINDOW_BITS = 15;
constexpr int64_t WINDOW_BYTES = int64_t{1} << WINDOW_BITS;
// zlib's default, as libpng uses it.
constexpr int MEMORY_LEVEL = 8;
// zlib counts lengths in uInt: larger blocks go in several calls.
constexpr int64_t MAX_CALL_BYTES = int64_t{1} << 30;
constexpr uInt OUTPUT_BLOCK = 64 << 10;

// zlib's two header bytes: the method and window (CMF), then the level class
// and a check making the pair a multiple of 31 (FLG), as zlib itself writes
// them for these settings.
void AppendHeader(std::vector<uint8_t>& out, int32_t level, int strategy)
{
  const int levelClass = strategy >= Z_HUFFMAN_ONLY || level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = ((Z_DEFLATED + ((WINDOW_BITS - 8) << 4)) << 8) | (levelClass << 6);
  header += 31 - header % 31;
  out.resize(out.size() + 2);
  StoreBigEndian16(out.data() + out.size() - 2, static_cast<uint16_t>(header));
}

void AppendBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
  out.resize(out.size() + 4);
  StoreBigEndian32(out.data() + out.size() - 4, value);
}

// A raw deflate stream owned for one range. Memory zlib cannot get raises
// std::bad_alloc; any other complaint of zlib's fails the stream, after
// which nothing more is done and Ok() says false.
class TRangeDeflater {
public:
  TRangeDeflater(int32_t level, int strategy)
  {
    Check(deflateInit2(&_z, level, Z_DEFLATED, -WINDOW_BITS, MEMORY_LEVEL, strategy));
  }
  ~TRangeDeflater() { deflateEnd(&_z); }
  TRangeDeflater(const TRangeDeflater&) = delete;
  TRangeDeflater& operator=(const TRangeDeflater&) = delete;

  bool Ok() const { return _ok; }

  void Prime(const std::vector<uint8_t>& dictionary)
  {
    if (_ok && !dictionary.empty())
      Check(deflateSetDictionary(&_z, dictionary.data(), static_cast<uInt>(dictionary.size())));
  }

  void Feed(const uint8_t* data, int64_t size, std::vector<uint8_t>& out)
  {
    while (_ok && size > 0) {
      const int64_t step = std::min(size, MAX_CALL_BYTES);
      _z.next_in = const_cast<Bytef*>(data);
      _z.avail_in = static_cast<uInt>(step);
      Deflate(Z_NO_FLUSH, out);
      data += step, size -= step;
    }
  }

  // Z_SYNC_FLUSH for a range another follows, Z_FINISH for the last.
  void End(int flush, std::vector<uint8_t>& out)
  {
    _z.next_in = nullptr;
    _z.avail_in = 0;
    if (_ok)
      Deflate(flush, out);
  }

private:
  void Check(int status)
  {
    if (status == Z_MEM_ERROR)
      throw std::bad_alloc();
    _ok = _ok && status == Z_OK;
  }

  void Deflate(int flush, std::vector<uint8_t>& out)
  {
    uint8_t block[OUTPUT_BLOCK];
    do {
      _z.next_out = block;
      _z.avail_out = OUTPUT_BLOCK;
      const int status = deflate(&_z, flush);
      // The stream's end, or no progress possible for want of output room:
      // both as expected here.
      Check(status == Z_STREAM_END || status == Z_BUF_ERROR ? Z_OK : status);
      if (!_ok)
        return;
      out.insert(out.end(), block, block + (OUTPUT_BLOCK - _z.avail_out));
    } while (_z.avail_out == 0);
  }

  z_stream _z{};
  bool _ok = true;
};

bool DeflateRange(const TPixmap& pixmap, PngFilter filterType, int32_t level, int strategy, TByteRange range,
                  bool last, TDeflatedRange& result, const std::function<void(int64_t)>& advance)
{
  TFilteredBytes filtered(pixmap, filterType);
  TRangeDeflater deflater(level, strategy);
  std::vector<uint8_t> dictionary;
  filtered.Read(std::max<int64_t>(0, range.begin - WINDOW_BYTES), range.begin,
                [&](const uint8_t* data, int64_t size) { dictionary.insert(dictionary.end(), data, data + size); });
  deflater.Prime(dictionary);
  uLong adler = adler32(0, nullptr, 0);
  filtered.Read(range.begin, range.end, [&](const uint8_t* data, int64_t size) {
    adler = adler32_z(adler, data, static_cast<size_t>(size));
    deflater.Feed(data, size, result.bytes);
    advance(size);
  });
  deflater.End(last ? Z_FINISH : Z_SYNC_FLUSH, result.bytes);
  result.adler = static_cast<uint32_t>(adler);
  return deflater.Ok();
}

// The ranges, in order, as one zlib stream: zlib's header for level and
// strategy in front, the ranges' combined Adler-32 at the end.
TZlibPieces JoinRanges(std::vector<TDeflatedRange> ranges, int32_t level, int strategy)
{
  TZlibPieces pieces;
  pieces.emplace_back();
  AppendHeader(pieces.back(), level, strategy);
  uLong adler = ranges.front().adler;
  for (size_t i = 1; i < ranges.size(); ++i) {
    // Only the length modulo Adler-32's prime matters to the combination;
    // reducing it keeps it within zlib's offset type on every host.
    adler = adler32_combine(adler, ranges[i].adler, static_cast<z_off_t>(ranges[i].length % 65521));
  }
  for (TDeflatedRange& range : ranges)
    pieces.push_back(std::move(range.bytes));
  AppendBigEndian32(pieces.back(), static_cast<uint32_t>(adler));
  return pieces;
}

} // namespace

std::vector<TRowRange> PlanRanges(int32_t rows, int64_t rowBytes, int32_t threads, int64_t minBytes)
{
  // Counted in rows, so that nothing multiplies to past 64 bits.
  const auto rangesOf = [&](int64_t bytes) { return rows / std::max<int64_t>(1, (bytes + rowBytes - 1) / rowBytes); };
  const int64_t threadCount = ResolveThreads(threads);
  // One thread writes one stream: exactly the bytes of a plain encoder.
  const int64_t count = std::clamp<int64_t>(std::min(threadCount, rangesOf(minBytes)), 1, rows);
  std::vector<TRowRange> ranges;
  for (int64_t i = 0; i < count; ++i)
    ranges.push_back({static_cast<int32_t>(rows * i / count), static_cast<int32_t>(rows * (i + 1) / count)});
  return ranges;
}

std::vector<TByteRange> PlanByteRanges(int64_t total, int32_t threads, int64_t minBytes)
{
  const int64_t threadCount = ResolveThreads(threads);
  const int64_t most = threadCount * RANGES_PER_THREAD;
  const int64_t count = threadCount == 1 ? 1 : std::clamp<int64_t>(total / std::max<int64_t>(1, minBytes), 1, most);
  std::vector<TByteRange> ranges;
  // total / count * i + total % count * i / count: total * i / count without
  // multiplying past 64 bits.
  const auto at = [&](int64_t i) { return total / count * i + total % count * i / count; };
  for (int64_t i = 0; i < count; ++i)
    ranges.push_back({at(i), at(i + 1)});
  return ranges;
}

TZlibPieces CompressInRanges(const TPixmap& pixmap, int32_t threads, int64_t minBytes, int32_t level, int strategy,
                             const TRangeJob& job)
{
  // Nothing here needs a large block: blocks kept for reuse go back.
  ReleaseCachedBlocks();
  try {
    const int64_t total = (TPngRawRows(pixmap).Bytes() + 1) * pixmap.height;
    const std::vector<TByteRange> ranges = PlanByteRanges(total, threads, minBytes);
    std::vector<TDeflatedRange> results(ranges.size());
    const auto count = static_cast<int32_t>(ranges.size());
    std::atomic<int64_t> done{0};
    std::atomic<bool> failed{false};
    const std::function<void(int64_t)> advance = [&](int64_t bytes) { UpdateProgress(done += bytes, total); };
    RunJobs(count, threads, [&](int32_t i) {
      const TByteRange range = ranges[static_cast<size_t>(i)];
      TDeflatedRange& result = results[static_cast<size_t>(i)];
      // Once one range has failed, the stream is lost: the rest are skipped.
      if (!failed && !job(range, i + 1 == count, result, advance))
        failed = true;
      result.length = range.end - range.begin;
    });
    if (failed)
      return {};
    return JoinRanges(std::move(results), level, strategy);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

TZlibPieces DeflateInRanges(const TPixmap& pixmap, PngFilter filter, int32_t level, int32_t threads,
                            int64_t minBytes)
{
  level = std::clamp(level, 0, 9);
  // libpng's choice: filtered data favours literals and short matches less.
  const int strategy = filter == PngFilter::NONE ? Z_DEFAULT_STRATEGY : Z_FILTERED;
  return CompressInRanges(pixmap, threads, minBytes, level, strategy,
                          [&](TByteRange range, bool last, TDeflatedRange& result, const auto& advance) {
                            return DeflateRange(pixmap, filter, level, strategy, range, last, result, advance);
                          });
}

int64_t PiecesSize(const TZlibPieces& pieces)
{
  int64_t size = 0;
  for (const auto& piece : pieces)
    size += static_cast<int64_t>(piece.size());
  return size;
}
