#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "image/image_size.h"
#include "image/pixmap_loader.h"

// Windows bitmap: a 14-byte file header ("BM", file size, reserved, offset of
// the pixel data), an information header whose first 40 bytes have the same
// fields in every version that matters (Windows 3, V4, V5, OS/2 2.x), an
// optional colour table of 4-byte entries (blue, green, red, unused), and
// uncompressed rows padded to 4 bytes. Rows are stored bottom-up unless the
// height is negative.

namespace {

constexpr int64_t BMP_FILE_HEADER_BYTES = 14;
// The information header fields read below; shorter (OS/2 1.x) headers lay
// their fields out differently and are not read.
constexpr int64_t BMP_INFO_FIELDS_BYTES = 40;
// Red, green and blue masks of a bit-field file: they follow the 40-byte
// fields, inside a V4/V5 header or after a 40-byte one.
constexpr int64_t BMP_MASKS_BYTES = 12;
constexpr int64_t BMP_PALETTE_ENTRY_BYTES = 4;
// Indexed files have at most 8 bits per pixel.
constexpr int32_t BMP_TABLE_SIZE = 256;
// A stored row is read with one ReadBytes call, whose count is 32-bit.
constexpr int64_t BMP_MAX_ROW_BYTES = INT32_MAX;
// Rows are padded to whole 4-byte words.
constexpr int64_t BMP_ROW_ALIGN = 4;

constexpr int32_t BMP_UNCOMPRESSED = 0;
constexpr int32_t BMP_BIT_FIELDS = 3;
// The only bit fields read: they describe the same bytes as an uncompressed
// 32-bit row (blue, green, red, then a fourth byte).
constexpr uint32_t BMP_RED_MASK = 0x00FF0000;
constexpr uint32_t BMP_GREEN_MASK = 0x0000FF00;
constexpr uint32_t BMP_BLUE_MASK = 0x000000FF;

struct TBmpHeader {
  int32_t dataOffset = 0;
  int32_t infoSize = 0;
  int32_t width = 0;
  int32_t height = 0; // negative: rows stored top-down
  uint16_t bits = 0;
  int32_t compression = 0;
  int32_t coloursUsed = 0;
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  int64_t bytesRead = 0; // header bytes taken from the stream
};

bool HasSignature(TStream& stream)
{
  uint8_t signature[2];
  stream.ReadBytes(signature, 2);
  return signature[0] == 'B' && signature[1] == 'M';
}

TBmpHeader ReadHeader(TStream& stream)
{
  TBmpHeader h;
  stream.ReadInt(); // file size: often wrong, never needed
  stream.ReadInt(); // reserved
  h.dataOffset = stream.ReadInt();
  h.infoSize = stream.ReadInt();
  h.width = stream.ReadInt();
  h.height = stream.ReadInt();
  stream.ReadShort(); // planes
  h.bits = stream.ReadShort();
  h.compression = stream.ReadInt();
  stream.ReadInt(); // image size
  stream.ReadInt(); // horizontal resolution
  stream.ReadInt(); // vertical resolution
  h.coloursUsed = stream.ReadInt();
  stream.ReadInt(); // important colours
  h.bytesRead = BMP_FILE_HEADER_BYTES + BMP_INFO_FIELDS_BYTES;
  if (h.compression == BMP_BIT_FIELDS) {
    h.redMask = static_cast<uint32_t>(stream.ReadInt());
    h.greenMask = static_cast<uint32_t>(stream.ReadInt());
    h.blueMask = static_cast<uint32_t>(stream.ReadInt());
    h.bytesRead += BMP_MASKS_BYTES;
  }
  return h;
}

bool IsIndexed(uint16_t bits) { return bits == 1 || bits == 4 || bits == 8; }

bool IsAcceptedHeader(const TBmpHeader& h)
{
  const bool knownDepth = IsIndexed(h.bits) || h.bits == 24 || h.bits == 32;
  const bool plainBitFields = h.compression == BMP_BIT_FIELDS && h.bits == 32 && h.redMask == BMP_RED_MASK &&
                              h.greenMask == BMP_GREEN_MASK && h.blueMask == BMP_BLUE_MASK;
  // INT32_MIN has no positive counterpart to use as a row count.
  return h.infoSize >= BMP_INFO_FIELDS_BYTES && knownDepth && (h.compression == BMP_UNCOMPRESSED || plainBitFields) &&
         h.width >= 0 && h.height != INT32_MIN && h.coloursUsed >= 0;
}

// Where everything lies, in bytes from the start of the file.
struct TBmpLayout {
  int64_t paletteStart = 0;
  int64_t paletteEntries = 0; // stored in the file
  int64_t tableEntries = 0;   // of those, the ones an index can reach
  int64_t rowBytes = 0;       // one stored row, padding included
  int64_t pixelBytes = 0;     // every stored row
  int32_t rows = 0;
  bool topDown = false;
};

// Nothing when the pieces overlap or a size is out of range.
std::optional<TBmpLayout> LayoutOf(const TBmpHeader& h)
{
  TBmpLayout layout;
  layout.paletteStart = std::max(BMP_FILE_HEADER_BYTES + h.infoSize, h.bytesRead);
  const int64_t reachable = IsIndexed(h.bits) ? int64_t{1} << h.bits : 0;
  layout.paletteEntries = h.coloursUsed != 0 ? h.coloursUsed : reachable;
  layout.tableEntries = std::min(layout.paletteEntries, reachable);
  const int64_t paletteEnd = layout.paletteStart + layout.paletteEntries * BMP_PALETTE_ENTRY_BYTES;
  if (h.dataOffset < paletteEnd)
    return std::nullopt;

  const int64_t packedBytes = (int64_t{h.width} * h.bits + 7) / 8;
  const auto rowBytes = AlignedRowBytes(packedBytes, 1, BMP_ROW_ALIGN);
  if (!rowBytes || *rowBytes > BMP_MAX_ROW_BYTES)
    return std::nullopt;
  layout.rowBytes = *rowBytes;
  layout.topDown = h.height < 0;
  layout.rows = layout.topDown ? -h.height : h.height;
  const auto pixelBytes = BlockBytes(layout.rowBytes, layout.rows);
  if (!pixelBytes)
    return std::nullopt;
  layout.pixelBytes = *pixelBytes;
  return layout;
}

// False when the stream knows its size and the rows cannot all be in it: such
// a file would end early anyway, and this way nothing is allocated for it.
bool MayHoldRows(TStream& stream, const TBmpHeader& h, const TBmpLayout& layout)
{
  const int64_t pos = stream.Pos();
  if (pos < 0)
    return true;
  const int64_t needed = (h.dataOffset - h.bytesRead) + layout.pixelBytes;
  return stream.Size() - pos >= needed;
}

using Palette = std::array<uint32_t, BMP_TABLE_SIZE>;

// Entries an index can reach but the file does not give stay black.
Palette ReadPalette(TStream& stream, int64_t entries)
{
  Palette palette{};
  uint8_t stored[BMP_TABLE_SIZE * BMP_PALETTE_ENTRY_BYTES];
  stream.ReadBytes(stored, static_cast<int32_t>(entries * BMP_PALETTE_ENTRY_BYTES));
  for (int64_t i = 0; i < entries; ++i)
    palette[static_cast<size_t>(i)] = LoadArgb<FORMAT_BGR888>(stored + i * BMP_PALETTE_ENTRY_BYTES);
  return palette;
}

// The index of pixel x in a row of packed indices, leftmost pixel in the
// most significant bits of its byte.
template <int32_t Bits>
uint8_t IndexAt(const uint8_t* row, int32_t x)
{
  constexpr int32_t perByte = 8 / Bits;
  constexpr uint8_t mask = (1 << Bits) - 1;
  const int32_t shift = (perByte - 1 - x % perByte) * Bits;
  return static_cast<uint8_t>((row[x / perByte] >> shift) & mask);
}

template <int32_t Bits>
void ConvertStoredRow(const uint8_t* row, uint8_t* target, int32_t width, const Palette& palette)
{
  if constexpr (Bits == 24) {
    ConvertRow(row, FORMAT_BGR888, target, FORMAT_BGR888, width);
  } else if constexpr (Bits == 32) {
    ConvertRow(row, FORMAT_BGRA8888, target, FORMAT_BGRA8888, width);
  } else {
    constexpr int32_t out = BytesPerPixel(FORMAT_BGR888);
    for (int32_t x = 0; x < width; ++x, target += out)
      StoreArgb<FORMAT_BGR888>(target, palette[IndexAt<Bits>(row, x)]);
  }
}

template <int32_t Bits>
void ReadRows(TStream& stream, const TBmpLayout& layout, const Palette& palette, uint8_t* row, TPixmap& pixmap)
{
  if (layout.rowBytes == 0)
    return; // a 0-wide image: its rows hold nothing to read
  const int32_t firstRow = layout.topDown ? 0 : layout.rows - 1;
  const int32_t step = layout.topDown ? 1 : -1;
  for (int32_t i = 0, y = firstRow; i < layout.rows; ++i, y += step) {
    stream.ReadBytes(row, static_cast<int32_t>(layout.rowBytes));
    ConvertStoredRow<Bits>(row, pixmap.PixelPtr(0, y), pixmap.width, palette);
  }
}

} // namespace

PixmapRef TPixmapLoaderBMP::LoadPixmap(const std::shared_ptr<TStream>& stream)
{
  if (!HasSignature(*stream))
    return nullptr;
  const TBmpHeader h = ReadHeader(*stream);
  if (!IsAcceptedHeader(h))
    return nullptr;
  const std::optional<TBmpLayout> layout = LayoutOf(h);
  if (!layout || !MayHoldRows(*stream, h, *layout))
    return nullptr;
  // Only a file that may really hold its rows gets this far: an absurd size
  // in a short file is no image at all, a real image past the limit is
  // reported to the user.
  RefuseHugeImage(h.width, layout->rows);
  // A 0-wide image holds no pixels, yet every pass over its rows, here and
  // in the cut loop, takes a step per row: a 63-byte file claiming 1.7
  // billion rows cost 6 s of work. Past the pixel limit in rows it is no
  // image at all.
  if (h.width == 0 && layout->rows > MAX_IMAGE_PIXELS)
    return nullptr;

  // Every skip below stays inside the data offset, a 32-bit value.
  stream->SkipBytes(static_cast<int32_t>(layout->paletteStart - h.bytesRead));
  const Palette palette = ReadPalette(*stream, layout->tableEntries);
  const int64_t tableEnd = layout->paletteStart + layout->tableEntries * BMP_PALETTE_ENTRY_BYTES;
  stream->SkipBytes(static_cast<int32_t>(h.dataOffset - tableEnd));

  const PixelFormat format = h.bits == 32 ? FORMAT_BGRA8888 : FORMAT_BGR888;
  PixmapRef pixmap = TPixmap::Create(h.width, layout->rows, format, 4);
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[static_cast<size_t>(layout->rowBytes)]);
  if (!pixmap || !row)
    return nullptr;

  switch (h.bits) {
  case 1: ReadRows<1>(*stream, *layout, palette, row.get(), *pixmap); break;
  case 4: ReadRows<4>(*stream, *layout, palette, row.get(), *pixmap); break;
  case 8: ReadRows<8>(*stream, *layout, palette, row.get(), *pixmap); break;
  case 24: ReadRows<24>(*stream, *layout, palette, row.get(), *pixmap); break;
  default: ReadRows<32>(*stream, *layout, palette, row.get(), *pixmap); break;
  }
  return pixmap;
}
