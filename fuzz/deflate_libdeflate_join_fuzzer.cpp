// The walk over a raw deflate stream's blocks that joins streams compressed
// apart. An even first byte hands the rest to the walk as it is; an odd one
// has the rest compressed by libdeflate (at a level the byte picks) in two
// parts, joins them and checks that zlib inflates the join to the rest.

#include <libdeflate.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "image/write/deflate_libdeflate_join.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Compress(const uint8_t* data, size_t size, int level)
{
  const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(level), libdeflate_free_compressor);
  if (!compressor)
    std::abort();
  Bytes out(libdeflate_deflate_compress_bound(compressor.get(), size));
  out.resize(libdeflate_deflate_compress(compressor.get(), data, size, out.data(), out.size()));
  return out;
}

bool InflatesTo(const Bytes& stream, const uint8_t* expected, size_t size)
{
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK)
    std::abort();
  Bytes out(size + 1);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  const bool same = status == Z_STREAM_END && z.avail_in == 0 && z.total_out == size &&
                    std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size), expected);
  inflateEnd(&z);
  return same;
}

void Walk(const uint8_t* data, size_t size)
{
  const std::optional<DeflateEnds> ends = FindDeflateEnds(data, size);
  Bytes stream(data, data + size);
  const bool joined = MakeJoinable(stream);
  if (!ends) {
    if (joined || stream != Bytes(data, data + size))
      std::abort();
    return;
  }
  if (ends->lastBlock < 0 || ends->lastBlock >= ends->end || ends->end > static_cast<int64_t>(size) * 8)
    std::abort();
  // The stream up to its end, an empty stored block and its four bytes.
  if (!joined || static_cast<int64_t>(stream.size()) != (ends->end + 3 + 7) / 8 + 4)
    std::abort();
}

void Join(const uint8_t* data, size_t size, int level)
{
  const size_t split = size ? data[0] % (size + 1) : 0;
  Bytes joined = Compress(data, split, level);
  if (!MakeJoinable(joined))
    std::abort();
  const Bytes second = Compress(data + split, size - split, level);
  joined.insert(joined.end(), second.begin(), second.end());
  if (!InflatesTo(joined, data, size))
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  if (data[0] % 2 == 0)
    Walk(data + 1, size - 1);
  else
    Join(data + 1, size - 1, data[0] / 2 % 12 + 1);
  return 0;
}
