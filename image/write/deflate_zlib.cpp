#include "image/write/deflate_zlib.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <new>

#include "image/write/png_filtered_bytes.h"

namespace {

constexpr int64_t WINDOW_BYTES = int64_t{1} << DEFLATE_WINDOW_BITS;
// zlib's default, as libpng uses it.
constexpr int MEMORY_LEVEL = 8;
// zlib counts lengths in uInt: larger blocks go in several calls.
constexpr int64_t MAX_CALL_BYTES = int64_t{1} << 30;
constexpr uInt OUTPUT_BLOCK = 64 << 10;
// zlib's level 9: shorter chains past a match this long, lazy matching up
// to and a match good enough at the longest length.
constexpr int LEVEL_9_GOOD_LENGTH = 32;
constexpr int LEVEL_9_LAZY_LENGTH = 258;
constexpr int LEVEL_9_NICE_LENGTH = 258;

// A raw deflate stream owned for one range. Memory zlib cannot get raises
// std::bad_alloc; any other complaint of zlib's fails the stream, after
// which nothing more is done and Ok() says false.
class RangeDeflater {
public:
  RangeDeflater(int32_t level, int strategy, int32_t maxChain)
  {
    Check(deflateInit2(&_z, level, Z_DEFLATED, -DEFLATE_WINDOW_BITS, MEMORY_LEVEL, strategy));
    // Level 9's own settings but for the chain.
    if (maxChain > 0)
      Check(deflateTune(&_z, LEVEL_9_GOOD_LENGTH, LEVEL_9_LAZY_LENGTH, LEVEL_9_NICE_LENGTH, maxChain));
  }
  ~RangeDeflater() { deflateEnd(&_z); }
  RangeDeflater(const RangeDeflater&) = delete;
  RangeDeflater& operator=(const RangeDeflater&) = delete;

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

bool DeflateRange(const Pixmap& pixmap, const RowFilterPlan& plan, int32_t level, int strategy, int32_t maxChain,
                  Range range, bool last, DeflatedRange& result, const std::function<void(int64_t)>& advance)
{
  FilteredBytes filtered(pixmap, plan);
  RangeDeflater deflater(level, strategy, maxChain);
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

} // namespace

ZlibPieces DeflateRangesZlib(const Pixmap& pixmap, PngFilter filter, int32_t level, int32_t threads,
                              int64_t minBytes, int32_t maxChain)
{
  level = std::clamp(level, 0, 9);
  // libpng's choice: filtered data favours literals and short matches less.
  const int strategy = filter == PngFilter::NONE ? Z_DEFAULT_STRATEGY : Z_FILTERED;
  const RowFilterPlan plan = PlanRowFilters(pixmap, filter, threads);
  return CompressInRanges(pixmap, threads, minBytes, level, strategy,
                          [&](Range range, bool last, DeflatedRange& result, const auto& advance) {
                            return DeflateRange(pixmap, plan, level, strategy, maxChain, range, last, result,
                                                advance);
                          });
}
