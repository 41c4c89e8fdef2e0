#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>

#include "image/read/bmp_rle.h"
#include "image/image_size.h"
#include "image/read/pixmap_loader.h"

// Windows bitmap: a 14-byte file header ("BM", file size, reserved, offset of
// the pixel data), an information header, an optional colour table, and rows
// padded to 4 bytes, stored bottom-up unless the height is negative.
//
// The information header is either OS/2 1.x's 12 bytes (16-bit sides, 3-byte
// colour-table entries) or one whose first 40 bytes have the same fields in
// every later version (Windows 3, V4, V5, OS/2 2.x), with 4-byte entries
// (blue, green, red, unused). Rows are plain, run-length encoded (8 and 4
// bits) or, for 16 and 32 bits, described by bit masks.

namespace {

constexpr int64_t BMP_FILE_HEADER_BYTES = 14;
// OS/2 1.x: size, width, height, planes and bits, the last four 16-bit.
constexpr int32_t BMP_CORE_INFO_BYTES = 12;
// The information header fields read below for every later header.
constexpr int64_t BMP_INFO_FIELDS_BYTES = 40;
// Red, green and blue masks of a bit-field file: they follow the 40-byte
// fields, inside a V4/V5 header or after a 40-byte one.
constexpr int64_t BMP_MASKS_BYTES = 12;
// An alpha mask follows them in headers of at least this size.
constexpr int32_t BMP_ALPHA_MASK_INFO_BYTES = 56;
constexpr int64_t BMP_MASK_BYTES = 4;
constexpr int64_t BMP_PALETTE_ENTRY_BYTES = 4;
constexpr int64_t BMP_CORE_PALETTE_ENTRY_BYTES = 3;
// Indexed files have at most 8 bits per pixel.
constexpr int32_t BMP_TABLE_SIZE = 256;
// A stored row is read with one ReadBytes call, whose count is 32-bit.
constexpr int64_t BMP_MAX_ROW_BYTES = INT32_MAX;
// Rows are padded to whole 4-byte words.
constexpr int64_t BMP_ROW_ALIGN = 4;

constexpr int32_t BMP_UNCOMPRESSED = 0;
constexpr int32_t BMP_RLE8 = 1;
constexpr int32_t BMP_RLE4 = 2;
constexpr int32_t BMP_BIT_FIELDS = 3;
// Bit fields that describe the same bytes as an uncompressed 32-bit row
// (blue, green, red, then a fourth byte) are read as such a row.
constexpr uint32_t BMP_RED_MASK = 0x00FF0000;
constexpr uint32_t BMP_GREEN_MASK = 0x0000FF00;
constexpr uint32_t BMP_BLUE_MASK = 0x000000FF;
constexpr uint32_t BMP_FOURTH_BYTE_MASK = 0xFF000000;
// Uncompressed 16-bit pixels are x RRRRR GGGGG BBBBB; the top bit is unused.
constexpr uint32_t BMP_RED_555 = 0x7C00;
constexpr uint32_t BMP_GREEN_555 = 0x03E0;
constexpr uint32_t BMP_BLUE_555 = 0x001F;

struct BmpHeader {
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
  uint32_t alphaMask = 0;
  int64_t entryBytes = BMP_PALETTE_ENTRY_BYTES;
  int64_t bytesRead = 0; // header bytes taken from the stream
};

bool HasSignature(IoStream& stream)
{
  uint8_t signature[2];
  stream.ReadBytes(signature, 2);
  return signature[0] == 'B' && signature[1] == 'M';
}

void ReadCoreFields(IoStream& stream, BmpHeader& h)
{
  h.width = stream.ReadShort();
  h.height = stream.ReadShort();
  stream.ReadShort(); // planes
  h.bits = stream.ReadShort();
  h.entryBytes = BMP_CORE_PALETTE_ENTRY_BYTES;
  h.bytesRead = BMP_FILE_HEADER_BYTES + BMP_CORE_INFO_BYTES;
}

void ReadInfoFields(IoStream& stream, BmpHeader& h)
{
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
  if (h.compression != BMP_BIT_FIELDS)
    return;
  h.redMask = static_cast<uint32_t>(stream.ReadInt());
  h.greenMask = static_cast<uint32_t>(stream.ReadInt());
  h.blueMask = static_cast<uint32_t>(stream.ReadInt());
  h.bytesRead += BMP_MASKS_BYTES;
  if (h.infoSize >= BMP_ALPHA_MASK_INFO_BYTES) {
    h.alphaMask = static_cast<uint32_t>(stream.ReadInt());
    h.bytesRead += BMP_MASK_BYTES;
  }
}

BmpHeader ReadHeader(IoStream& stream)
{
  BmpHeader h;
  stream.ReadInt(); // file size: often wrong, never needed
  stream.ReadInt(); // reserved
  h.dataOffset = stream.ReadInt();
  h.infoSize = stream.ReadInt();
  if (h.infoSize == BMP_CORE_INFO_BYTES)
    ReadCoreFields(stream, h);
  else
    ReadInfoFields(stream, h);
  if (h.compression == BMP_UNCOMPRESSED && h.bits == 16) {
    h.redMask = BMP_RED_555;
    h.greenMask = BMP_GREEN_555;
    h.blueMask = BMP_BLUE_555;
  }
  return h;
}

bool IsIndexed(uint16_t bits) { return bits == 1 || bits == 4 || bits == 8; }

bool IsRunLength(const BmpHeader& h) { return h.compression == BMP_RLE8 || h.compression == BMP_RLE4; }

// A mask is one run of set bits, or none.
bool IsContiguous(uint32_t mask) { return mask == 0 || std::has_single_bit((mask >> std::countr_zero(mask)) + 1); }

bool AreUsableMasks(const BmpHeader& h)
{
  const uint32_t masks[] = {h.redMask, h.greenMask, h.blueMask, h.alphaMask};
  uint32_t seen = 0;
  for (uint32_t mask : masks) {
    if (!IsContiguous(mask) || (mask & seen) != 0)
      return false;
    seen |= mask;
  }
  return h.bits == 32 || seen <= 0xFFFF;
}

// Bit fields read as a plain 32-bit row, whose fourth byte is alpha.
bool HasPlainMasks(const BmpHeader& h)
{
  return h.bits == 32 && h.redMask == BMP_RED_MASK && h.greenMask == BMP_GREEN_MASK && h.blueMask == BMP_BLUE_MASK &&
         (h.alphaMask == 0 || h.alphaMask == BMP_FOURTH_BYTE_MASK);
}

// Rows whose pixels are read through masks: 16-bit ones, and 32-bit bit
// fields of any other layout.
bool IsMasked(const BmpHeader& h) { return h.bits == 16 || (h.compression == BMP_BIT_FIELDS && !HasPlainMasks(h)); }

bool IsAcceptedHeader(const BmpHeader& h)
{
  bool knownStorage = false;
  switch (h.compression) {
  case BMP_UNCOMPRESSED: knownStorage = IsIndexed(h.bits) || h.bits == 16 || h.bits == 24 || h.bits == 32; break;
  // Run-length rows are stored bottom-up only.
  case BMP_RLE8: knownStorage = h.bits == 8 && h.height > 0; break;
  case BMP_RLE4: knownStorage = h.bits == 4 && h.height > 0; break;
  case BMP_BIT_FIELDS: knownStorage = (h.bits == 16 || h.bits == 32) && AreUsableMasks(h); break;
  default: break;
  }
  const bool knownHeader = h.infoSize == BMP_CORE_INFO_BYTES || h.infoSize >= BMP_INFO_FIELDS_BYTES;
  // INT32_MIN has no positive counterpart to use as a row count.
  return knownHeader && knownStorage && h.width >= 0 && h.height != INT32_MIN && h.coloursUsed >= 0;
}

// Where everything lies, in bytes from the start of the file.
struct BmpLayout {
  int64_t paletteStart = 0;
  int64_t paletteEntries = 0; // stored in the file
  int64_t tableEntries = 0;   // of those, the ones an index can reach
  int64_t rowBytes = 0;       // one stored row, padding included
  int64_t pixelBytes = 0;     // every stored row
  int32_t rows = 0;
  bool topDown = false;
};

// Nothing when the pieces overlap or a size is out of range.
std::optional<BmpLayout> LayoutOf(const BmpHeader& h)
{
  BmpLayout layout;
  layout.paletteStart = std::max(BMP_FILE_HEADER_BYTES + h.infoSize, h.bytesRead);
  const int64_t reachable = IsIndexed(h.bits) ? int64_t{1} << h.bits : 0;
  layout.paletteEntries = h.coloursUsed != 0 ? h.coloursUsed : reachable;
  // OS/2 1.x has no count of colours: the table fills what lies before the
  // pixel data, up to the entries an index reaches.
  if (h.infoSize == BMP_CORE_INFO_BYTES)
    layout.paletteEntries = std::clamp<int64_t>((h.dataOffset - layout.paletteStart) / h.entryBytes, 0, reachable);
  layout.tableEntries = std::min(layout.paletteEntries, reachable);
  const int64_t paletteEnd = layout.paletteStart + layout.paletteEntries * h.entryBytes;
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
// Run-length data may cover any number of rows with a few codes, so only its
// start has to lie in the file.
bool MayHoldRows(IoStream& stream, const BmpHeader& h, const BmpLayout& layout)
{
  const int64_t pos = stream.Pos();
  if (pos < 0)
    return true;
  const int64_t needed = (h.dataOffset - h.bytesRead) + (IsRunLength(h) ? 0 : layout.pixelBytes);
  return stream.Size() - pos >= needed;
}

// Entries an index can reach but the file does not give stay black.
BmpPalette ReadPalette(IoStream& stream, int64_t entries, int64_t entryBytes)
{
  BmpPalette palette{};
  uint8_t stored[BMP_TABLE_SIZE * BMP_PALETTE_ENTRY_BYTES];
  stream.ReadBytes(stored, static_cast<int32_t>(entries * entryBytes));
  for (int64_t i = 0; i < entries; ++i)
    palette[static_cast<size_t>(i)] = LoadArgb<FORMAT_BGR888>(stored + i * entryBytes);
  return palette;
}

// One channel of a masked pixel, widened or narrowed to 8 bits with
// rounding. A channel without a mask reads 0.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 1;

  explicit Channel(uint32_t m) : mask(m)
  {
    if (m != 0) {
      shift = std::countr_zero(m);
      max = m >> shift;
    }
  }

  uint32_t Value(uint32_t pixel) const
  {
    return static_cast<uint32_t>((((pixel & mask) >> shift) * uint64_t{255} + max / 2) / max);
  }
};

// How masked pixels become ARGB; without an alpha mask they are opaque.
struct Masks {
  Channel red, green, blue, alpha;
  uint32_t opaque;

  explicit Masks(const BmpHeader& h)
      : red(h.redMask), green(h.greenMask), blue(h.blueMask), alpha(h.alphaMask),
        opaque(h.alphaMask == 0 ? 0xFF000000 : 0)
  {
  }

  uint32_t Argb(uint32_t pixel) const
  {
    return MakeArgb(alpha.Value(pixel), red.Value(pixel), green.Value(pixel), blue.Value(pixel)) | opaque;
  }
};

// What turns stored rows into pixels, beyond the bytes themselves.
struct RowKey {
  const BmpPalette& palette;
  const Masks& masks;
};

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

// How a row is stored: packed indices (1, 4, 8), BGR bytes (24), BGRA bytes
// (32), or 16- or 32-bit words read through masks (-16, -32). Format is the
// pixmap's.
template <int32_t Storage, int32_t Format>
void ConvertStoredRow(const uint8_t* row, uint8_t* target, int32_t width, const RowKey& key)
{
  constexpr int32_t out = BytesPerPixel(Format);
  if constexpr (Storage == 24) {
    ConvertRow(row, FORMAT_BGR888, target, static_cast<PixelFormat>(Format), width);
  } else if constexpr (Storage == 32) {
    ConvertRow(row, FORMAT_BGRA8888, target, static_cast<PixelFormat>(Format), width);
  } else if constexpr (Storage < 0) {
    constexpr int32_t bytes = -Storage / 8;
    for (int32_t x = 0; x < width; ++x, row += bytes, target += out) {
      uint32_t word = row[0] | (uint32_t{row[1]} << 8);
      if constexpr (bytes == 4)
        word |= (uint32_t{row[2]} << 16) | (uint32_t{row[3]} << 24);
      StoreArgb<Format>(target, key.masks.Argb(word));
    }
  } else {
    for (int32_t x = 0; x < width; ++x, target += out)
      StoreArgb<Format>(target, key.palette[IndexAt<Storage>(row, x)]);
  }
}

template <int32_t Storage, int32_t Format>
void ReadRows(IoStream& stream, const BmpLayout& layout, const RowKey& key, uint8_t* row, Pixmap& pixmap)
{
  if (layout.rowBytes == 0)
    return; // a 0-wide image: its rows hold nothing to read
  const int32_t firstRow = layout.topDown ? 0 : layout.rows - 1;
  const int32_t step = layout.topDown ? 1 : -1;
  for (int32_t i = 0, y = firstRow; i < layout.rows; ++i, y += step) {
    stream.ReadBytes(row, static_cast<int32_t>(layout.rowBytes));
    ConvertStoredRow<Storage, Format>(row, pixmap.PixelPtr(0, y), pixmap.width, key);
  }
}

// The pixmap format that holds what the file stores.
PixelFormat FormatOf(const BmpHeader& h)
{
  if (IsRunLength(h))
    return FORMAT_BGRA8888; // pixels the data skips are transparent
  if (IsMasked(h))
    return h.alphaMask != 0 ? FORMAT_BGRA8888 : FORMAT_BGR888;
  return h.bits == 32 ? FORMAT_BGRA8888 : FORMAT_BGR888;
}

PixmapRef ReadStoredRows(IoStream& stream, const BmpHeader& h, const BmpLayout& layout, const RowKey& key)
{
  const PixelFormat format = FormatOf(h);
  PixmapRef pixmap = AllocatedPixels(Pixmap::Create(h.width, layout.rows, format, 4));
  // Without rows the stored row is never read: a file claiming 0 rows of
  // 2 GB each takes no memory for one.
  std::unique_ptr<uint8_t[]> row;
  if (layout.rows > 0)
    // Left uninitialised, as every byte is read into it before use (libc++
    // 14, the web page's, has no make_unique_for_overwrite).
    row.reset(new uint8_t[static_cast<size_t>(layout.rowBytes)]);
  auto read = [&](auto storage, auto target) {
    ReadRows<storage(), target()>(stream, layout, key, row.get(), *pixmap);
  };
  using Bgr = std::integral_constant<int32_t, FORMAT_BGR888>;
  using Bgra = std::integral_constant<int32_t, FORMAT_BGRA8888>;
  const bool alpha = format == FORMAT_BGRA8888;
  if (IsMasked(h)) {
    if (h.bits == 16)
      alpha ? read(std::integral_constant<int32_t, -16>(), Bgra()) : read(std::integral_constant<int32_t, -16>(), Bgr());
    else
      alpha ? read(std::integral_constant<int32_t, -32>(), Bgra()) : read(std::integral_constant<int32_t, -32>(), Bgr());
    return pixmap;
  }
  switch (h.bits) {
  case 1: read(std::integral_constant<int32_t, 1>(), Bgr()); break;
  case 4: read(std::integral_constant<int32_t, 4>(), Bgr()); break;
  case 8: read(std::integral_constant<int32_t, 8>(), Bgr()); break;
  case 24: read(std::integral_constant<int32_t, 24>(), Bgr()); break;
  default: read(std::integral_constant<int32_t, 32>(), Bgra()); break;
  }
  return pixmap;
}

} // namespace

PixmapRef PixmapLoaderBMP::LoadPixmap(const std::shared_ptr<IoStream>& stream)
{
  if (!HasSignature(*stream))
    return nullptr;
  const BmpHeader h = ReadHeader(*stream);
  if (!IsAcceptedHeader(h))
    return nullptr;
  const std::optional<BmpLayout> layout = LayoutOf(h);
  if (!layout || !MayHoldRows(*stream, h, *layout))
    return nullptr;
  // Only a file that may really hold its rows gets this far: an absurd size
  // in a short file is no image at all, a real image past the limit is
  // reported to the user. Within it every size below can be represented
  // (a width of up to INT32_MAX pixels with 0 rows takes 0 bytes), so a
  // pixmap that cannot be made is one without memory.
  RefuseHugeImage(h.width, layout->rows);
  // A 0-wide image holds no pixels, yet every pass over its rows, here and
  // in the cut loop, takes a step per row: a 63-byte file claiming 1.7
  // billion rows cost 6 s of work. Past the pixel limit in rows it is no
  // image at all.
  if (h.width == 0 && layout->rows > MAX_IMAGE_PIXELS)
    return nullptr;

  // Every skip below stays inside the data offset, a 32-bit value.
  stream->SkipBytes(static_cast<int32_t>(layout->paletteStart - h.bytesRead));
  const BmpPalette palette = ReadPalette(*stream, layout->tableEntries, h.entryBytes);
  const int64_t tableEnd = layout->paletteStart + layout->tableEntries * h.entryBytes;
  stream->SkipBytes(static_cast<int32_t>(h.dataOffset - tableEnd));

  if (IsRunLength(h)) {
    PixmapRef pixmap = AllocatedPixels(Pixmap::CreateZeroed(h.width, layout->rows, FORMAT_BGRA8888, 4));
    ReadRunLengthRows(*stream, h.bits, palette, *pixmap);
    return pixmap;
  }
  const Masks masks(h);
  return ReadStoredRows(*stream, h, *layout, RowKey{palette, masks});
}
