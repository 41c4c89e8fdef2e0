#include "image/read/png_direct.h"

#include "image/invariant.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "image/big_endian.h"
#include "image/image_size.h"
#include "image/pixel_format.h"
#include "image/png_chunks.h"
#include "image/write/png_row_filter.h"

namespace {

// Chunks other than image data are read for their CRC and dropped; libpng
// refuses very large ones outright and limits how many it keeps, so files
// with large or many go to libpng, and none is held here.
constexpr uint32_t MAX_ANCILLARY_LENGTH = 1 << 20;
constexpr int MAX_ANCILLARY_CHUNKS = 64;

constexpr uint8_t COLOUR_RGB = 2;
constexpr uint8_t COLOUR_RGBA = 6;

struct Header {
  uint32_t width, height;
  int32_t channels; // 3 for RGB, 4 for RGBA
};

std::optional<Header> ParseHeader(const PngChunk& chunk)
{
  if (!chunk.Is("IHDR") || chunk.data.size() != IHDR_BYTES)
    return std::nullopt;
  const uint8_t* d = chunk.data.data();
  const uint8_t colourType = d[9];
  const Header header{LoadBigEndian32(d), LoadBigEndian32(d + 4), colourType == COLOUR_RGBA ? 4 : 3};
  const bool plain = d[8] == 8 && (colourType == COLOUR_RGB || colourType == COLOUR_RGBA) && d[10] == 0 &&
                     d[11] == 0 && d[12] == 0;
  if (!plain || header.width == 0 || header.height == 0 || header.width > PNG_MAX_SIDE || header.height > PNG_MAX_SIDE)
    return std::nullopt;
  return header;
}

// Undoes one row's filter into row from its filtered bytes and the row
// above (zeros above the first). Channels is the distance to the left
// neighbour. false for a filter type PNG does not have.
template <int Channels>
bool Unfilter(uint8_t type, const uint8_t* __restrict filtered, const uint8_t* __restrict above,
              uint8_t* __restrict row, size_t count)
{
  switch (type) {
  case 0:
    std::memcpy(row, filtered, count);
    return true;
  case 1:
    for (size_t i = 0; i < Channels; ++i)
      row[i] = filtered[i];
    for (size_t i = Channels; i < count; ++i)
      row[i] = static_cast<uint8_t>(filtered[i] + row[i - Channels]);
    return true;
  case 2:
    for (size_t i = 0; i < count; ++i)
      row[i] = static_cast<uint8_t>(filtered[i] + above[i]);
    return true;
  case 3:
    for (size_t i = 0; i < Channels; ++i)
      row[i] = static_cast<uint8_t>(filtered[i] + (above[i] >> 1));
    for (size_t i = Channels; i < count; ++i)
      row[i] = static_cast<uint8_t>(filtered[i] + ((row[i - Channels] + above[i]) >> 1));
    return true;
  case 4:
    for (size_t i = 0; i < Channels; ++i)
      row[i] = static_cast<uint8_t>(filtered[i] + above[i]);
    for (size_t i = Channels; i < count; ++i)
      row[i] = static_cast<uint8_t>(filtered[i] + PaethPredictor(row[i - Channels], above[i], above[i - Channels]));
    return true;
  default:
    return false;
  }
}

struct DecompressorFree {
  void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

class DirectDecode {
public:
  DirectDecode(IoStream& stream, bool rgbAsRgba) : _stream(stream), _rgbAsRgba(rgbAsRgba) {}

  PixmapRef Decode()
  {
    PngChunk chunk;
    if (!ReadPngChunk(_stream, chunk, 0, MAX_ANCILLARY_LENGTH))
      return nullptr;
    const std::optional<Header> header = ParseHeader(chunk);
    if (!header)
      return nullptr;
    // libpng refuses a data chunk longer than the filtered rows and zlib's
    // largest overhead on them: so does this path.
    const int64_t rowFactor = int64_t{header->width} * header->channels + 1;
    const int64_t filtered = rowFactor * header->height;
    if (!ReadImageData(filtered + 6 + 5 * (filtered / std::min<int64_t>(rowFactor, 32566) + 1)))
      return nullptr;
    // Everything up to the end checked out: libpng would refuse here too.
    RefuseHugeImage(header->width, header->height);
    if (!MayInflateTo(static_cast<int64_t>(_data.size()), filtered))
      return nullptr;
    return Unpack(*header);
  }

private:
  // Ancillary chunks, the image data chunks in one run, ancillary chunks,
  // the end chunk. Fills _data; false for anything else, or for a data
  // chunk longer than maxLength.
  bool ReadImageData(int64_t maxLength)
  {
    PngChunk chunk;
    int ancillary = 0;
    bool dataSeen = false, dataDone = false;
    for (;;) {
      if (!ReadPngChunk(_stream, chunk, maxLength, MAX_ANCILLARY_LENGTH))
        return false;
      if (chunk.Is("IDAT")) {
        if (dataDone)
          return false;
        dataSeen = true;
        // Most files hold their data in one chunk: taken over, not copied.
        if (_data.empty())
          _data.swap(chunk.data);
        else
          _data.insert(_data.end(), chunk.data.begin(), chunk.data.end());
        continue;
      }
      dataDone = dataSeen;
      if (chunk.Is("IEND"))
        return dataSeen && chunk.data.empty();
      if (chunk.IsCritical() || chunk.Is("tRNS") || ++ancillary > MAX_ANCILLARY_CHUNKS)
        return false;
    }
  }

  PixmapRef Unpack(const Header& header)
  {
    const int32_t channels = header.channels;
    const bool widen = channels == 3 && _rgbAsRgba;
    const PixelFormat format = channels == 4 || widen ? FORMAT_RGBA8888 : FORMAT_RGB888;
    const auto width = static_cast<int32_t>(header.width), height = static_cast<int32_t>(header.height);
    const int64_t rowBytes = int64_t{width} * channels;
    const int64_t filteredBytes = (rowBytes + 1) * height;

    const PixmapRef pixmap = Pixmap::CreateWithRoom(width, height, format, filteredBytes);
    if (!pixmap)
      return nullptr;
    // The filtered rows go at the end of the block. Row y is unpacked to
    // y * pitch; the rows after it start at or beyond (y + 1) * pitch, since
    // the block holds height times the larger of pitch and a filtered row.
    uint8_t* filtered = pixmap->pixels + (pixmap->capacity - filteredBytes);
    const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
      return nullptr;
    size_t read = 0, written = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(decompressor.get(), _data.data(), _data.size(), filtered,
                                      static_cast<size_t>(filteredBytes), &read, &written);
    if (result != LIBDEFLATE_SUCCESS || read != _data.size() || written != static_cast<size_t>(filteredBytes))
      return nullptr;
    std::vector<uint8_t>().swap(_data);

    const auto count = static_cast<size_t>(rowBytes);
    std::vector<uint8_t> rows[2] = {std::vector<uint8_t>(count), std::vector<uint8_t>(count)};
    const std::vector<uint8_t> zeros(count);
    const auto unfilter = channels == 4 ? Unfilter<4> : Unfilter<3>;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* in = filtered + (rowBytes + 1) * y;
      uint8_t* row = rows[y & 1].data();
      const uint8_t* above = y == 0 ? zeros.data() : rows[(y & 1) ^ 1].data();
      if (!unfilter(in[0], in + 1, above, row, count))
        return nullptr;
      uint8_t* target = pixmap->PixelPtr(0, y);
      // Unpacked in place: row y ends before the filtered rows still to come.
      SPRITESTRIP_ASSERT(y + 1 == height || target + pixmap->pitch <= in + rowBytes + 1);
      if (widen) {
        ConvertRow(row, FORMAT_RGB888, target, FORMAT_RGBA8888, width);
      } else {
        std::memcpy(target, row, count);
        // The padding would otherwise keep filtered bytes.
        std::memset(target + count, 0, static_cast<size_t>(pixmap->pitch - rowBytes));
      }
    }
    return pixmap;
  }

  IoStream& _stream;
  bool _rgbAsRgba;
  std::vector<uint8_t> _data;
};

} // namespace

PixmapRef DecodePngDirect(IoStream& stream, bool rgbAsRgba)
{
  // Memory that runs out or a stream that fails leaves the file to libpng,
  // which meets the same and decides. Data that ends early raises nothing
  // here (the chunk reader says false). Anything else raised is a fault and
  // goes on.
  try {
    return DirectDecode(stream, rgbAsRgba).Decode();
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const StreamException&) {
    return nullptr;
  }
}
