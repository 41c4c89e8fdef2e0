#include <algorithm>
#include <array>
#include <vector>

#include "image/image_size.h"
#include "image/read/pixmap_loader.h"

// Truevision TGA: an 18-byte header, an optional image ID, an optional colour
// map, then rows of pixels, either stored plainly (types 1, 2, 3) or as
// run-length packets (types 9, 10, 11). Pixels are indices into the colour
// map (1, 9), true colour (2, 10) or 8-bit grey (3, 11). There is no
// signature, and this decoder is asked first, so the header test below is
// what keeps other formats from being misread as TGA.

namespace {

// Larger sides are refused by the header test: it keeps a decode below
// 4096 x 4096 x 4 bytes (64 MiB) and makes random data less likely to pass.
constexpr int32_t TGA_MAX_SIDE = 4096;
static_assert(int64_t{TGA_MAX_SIDE} * TGA_MAX_SIDE <= MAX_IMAGE_PIXELS, "every accepted TGA is within the pixel limit");

constexpr uint8_t TGA_NO_COLOUR_MAP = 0;
constexpr uint8_t TGA_COLOUR_MAP = 1;
constexpr uint8_t TGA_MAPPED = 1;
constexpr uint8_t TGA_TRUE_COLOUR = 2;
constexpr uint8_t TGA_GREY = 3;
// The run-length types are the plain ones plus this.
constexpr uint8_t TGA_RLE = 8;

// Colour-mapped pixels are 8-bit indices, so no more map entries than this
// can ever be reached; further entries are skipped.
constexpr int32_t TGA_TABLE_SIZE = 256;

// Descriptor bit 5: the first stored row is the top one. Without it rows are
// stored bottom-up. Bit 4: each row is stored right to left.
constexpr uint8_t TGA_TOP_DOWN = 0x20;
constexpr uint8_t TGA_RIGHT_TO_LEFT = 0x10;

// Packet header: bit 7 set means one pixel value repeated, clear means raw
// values follow. The low seven bits hold the pixel count minus one, since a
// packet never holds zero pixels.
constexpr uint8_t TGA_RUN_PACKET = 0x80;
constexpr uint8_t TGA_PACKET_COUNT = 0x7F;

struct TgaHeader {
  uint8_t idlen = 0;
  uint8_t colourmaptype = 0;
  uint8_t imgtype = 0;
  uint16_t mapfirst = 0;  // index of the first colour-map entry
  uint16_t maplength = 0; // colour-map entries stored
  uint8_t cosize = 0;     // bits per colour-map entry
  uint16_t x0 = 0;
  uint16_t y0 = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t psize = 0;   // bits per pixel
  uint8_t attbits = 0; // image descriptor: origin and alpha-bit count
};

TgaHeader ReadHeader(IoStream& stream)
{
  TgaHeader h;
  h.idlen = stream.ReadByte();
  h.colourmaptype = stream.ReadByte();
  h.imgtype = stream.ReadByte();
  h.mapfirst = stream.ReadShort();
  h.maplength = stream.ReadShort();
  h.cosize = stream.ReadByte();
  h.x0 = stream.ReadShort();
  h.y0 = stream.ReadShort();
  h.width = stream.ReadShort();
  h.height = stream.ReadShort();
  h.psize = stream.ReadByte();
  h.attbits = stream.ReadByte();
  return h;
}

bool IsColourDepth(uint8_t bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// The kind of pixel without the run-length flag.
uint8_t PixelKind(const TgaHeader& h) { return h.imgtype & ~TGA_RLE; }

bool IsAcceptedHeader(const TgaHeader& h)
{
  const bool rleOrPlain = h.imgtype == PixelKind(h) || h.imgtype == (PixelKind(h) | TGA_RLE);
  // A map must have entries of a known size. True-colour and grey files may
  // carry one they do not use; colour-mapped files need one.
  const bool validMap = h.colourmaptype == TGA_COLOUR_MAP && h.maplength >= 1 && IsColourDepth(h.cosize);
  const bool mapAsNeeded = PixelKind(h) == TGA_MAPPED ? validMap : h.colourmaptype == TGA_NO_COLOUR_MAP || validMap;
  bool knownDepth = false;
  switch (PixelKind(h)) {
  case TGA_MAPPED:
  case TGA_GREY: knownDepth = h.psize == 8; break;
  case TGA_TRUE_COLOUR: knownDepth = IsColourDepth(h.psize); break;
  default: break;
  }
  return rleOrPlain && mapAsNeeded && knownDepth && h.width >= 1 && h.width <= TGA_MAX_SIDE && h.height >= 1 &&
         h.height <= TGA_MAX_SIDE;
}

// One pixel as stored, least significant byte first, and the pixmap format
// that keeps everything it holds.
template <int32_t Bits>
struct TgaPixel;

// x RRRRR GGGGG BBBBB; the top bit carries nothing. Channels are shifted,
// not scaled: their three low bits stay 0.
template <>
struct TgaPixel<15> {
  static constexpr int32_t BYTES = 2;
  static constexpr PixelFormat FORMAT = FORMAT_RGB888;
  static uint32_t Argb(const uint8_t* p)
  {
    const uint32_t v = p[0] | (uint32_t{p[1]} << 8);
    return MakeArgb(255, (v >> 7) & 0xF8, (v >> 2) & 0xF8, (v << 3) & 0xF8);
  }
};

// As 15 bits, but a set top bit marks the pixel transparent.
template <>
struct TgaPixel<16> {
  static constexpr int32_t BYTES = 2;
  static constexpr PixelFormat FORMAT = FORMAT_RGBA8888;
  static uint32_t Argb(const uint8_t* p)
  {
    const uint32_t alpha = (p[1] & 0x80) ? 0 : 255;
    return (TgaPixel<15>::Argb(p) & 0x00FFFFFF) | (alpha << 24);
  }
};

template <>
struct TgaPixel<24> {
  static constexpr int32_t BYTES = 3;
  static constexpr PixelFormat FORMAT = FORMAT_RGB888;
  static uint32_t Argb(const uint8_t* p) { return LoadArgb<FORMAT_BGR888>(p); }
};

// The fourth byte is alpha as stored, whatever the descriptor's alpha-bit
// count claims.
template <>
struct TgaPixel<32> {
  static constexpr int32_t BYTES = 4;
  static constexpr PixelFormat FORMAT = FORMAT_RGBA8888;
  static uint32_t Argb(const uint8_t* p) { return LoadArgb<FORMAT_BGRA8888>(p); }
};

struct TgaGrey {
  static constexpr int32_t BYTES = 1;
  static constexpr PixelFormat FORMAT = FORMAT_I8;
  static uint32_t Argb(const uint8_t* p) { return LoadArgb<FORMAT_I8>(p); }
};

using Table = std::array<uint32_t, TGA_TABLE_SIZE>;

// An 8-bit index into the colour map; the pixmap format is that of the
// map's entries.
template <int32_t Format>
struct TgaIndex {
  static constexpr int32_t BYTES = 1;
  static constexpr PixelFormat FORMAT = static_cast<PixelFormat>(Format);
  const Table& table;
  uint32_t Argb(const uint8_t* p) const { return table[p[0]]; }
};

// Index i names map entry i - first. Indices the map does not cover are
// opaque black.
template <int32_t Bits>
Table ReadColourMap(IoStream& stream, const TgaHeader& h)
{
  constexpr int32_t bytes = TgaPixel<Bits>::BYTES;
  Table table;
  table.fill(MakeArgb(255, 0, 0, 0));
  const int32_t reachable = std::clamp(TGA_TABLE_SIZE - int32_t{h.mapfirst}, 0, int32_t{h.maplength});
  uint8_t stored[TGA_TABLE_SIZE * bytes];
  stream.ReadBytes(stored, reachable * bytes);
  for (int32_t i = 0; i < reachable; ++i)
    table[static_cast<size_t>(h.mapfirst + i)] = TgaPixel<Bits>::Argb(stored + i * bytes);
  stream.SkipBytes((h.maplength - reachable) * bytes);
  return table;
}

// Decodes count stored pixels into pixmap pixels.
template <typename Pixel>
void StorePixels(const Pixel& pixel, const uint8_t* source, uint8_t* target, int32_t count)
{
  constexpr int32_t out = BytesPerPixel(Pixel::FORMAT);
  for (int32_t i = 0; i < count; ++i, source += Pixel::BYTES, target += out)
    StoreArgb<Pixel::FORMAT>(target, pixel.Argb(source));
}

template <int32_t Format>
void FillPixels(uint32_t argb, uint8_t* target, int32_t count)
{
  constexpr int32_t out = BytesPerPixel(Format);
  for (int32_t i = 0; i < count; ++i, target += out)
    StoreArgb<Format>(target, argb);
}

// Reverses the pixels of a row stored right to left.
template <int32_t Format>
void MirrorRow(uint8_t* row, int32_t width)
{
  constexpr int32_t out = BytesPerPixel(Format);
  for (int32_t left = 0, right = width - 1; left < right; ++left, --right)
    std::swap_ranges(row + left * out, row + (left + 1) * out, row + right * out);
}

// Run-length packets run on from one row into the next, so the packet in
// progress outlives the row that started it. Whatever is left of a packet
// when the last row is full is never read.
template <typename Pixel>
class RunLengthRows {
public:
  RunLengthRows(IoStream& stream, const Pixel& pixel, int32_t width)
      : _stream(stream), _pixel(pixel), _width(width), _scratch(static_cast<size_t>(width) * BYTES)
  {
  }

  void ReadRow(uint8_t* target)
  {
    for (int32_t x = 0; x < _width;) {
      if (_left == 0)
        StartPacket();
      // A packet's pixels beyond the row's end go to the next row.
      const int32_t count = std::min(_left, _width - x);
      uint8_t* at = target + static_cast<int64_t>(x) * OUT;
      if (_run) {
        FillPixels<Pixel::FORMAT>(_value, at, count);
      } else {
        _stream.ReadBytes(_scratch.data(), count * BYTES);
        StorePixels(_pixel, _scratch.data(), at, count);
      }
      x += count;
      _left -= count;
    }
  }

private:
  static constexpr int32_t BYTES = Pixel::BYTES;
  static constexpr int32_t OUT = BytesPerPixel(Pixel::FORMAT);

  void StartPacket()
  {
    const uint8_t header = _stream.ReadByte();
    _run = (header & TGA_RUN_PACKET) != 0;
    _left = (header & TGA_PACKET_COUNT) + 1;
    if (_run) {
      uint8_t stored[BYTES];
      _stream.ReadBytes(stored, BYTES);
      _value = _pixel.Argb(stored);
    }
  }

  IoStream& _stream;
  const Pixel& _pixel;
  int32_t _width;
  std::vector<uint8_t> _scratch; // raw values of the current span
  int32_t _left = 0;             // pixels still to come from the current packet
  bool _run = false;
  uint32_t _value = 0;           // the value a run repeats
};

// False when the stream knows its size and cannot hold count pixels of
// bytes each from where it stands: plain, or in run-length packets, each of
// at most 128 pixels and at least a header byte and one value. Such a file
// would end early anyway; this way it ends before anything is allocated.
bool MayHoldPixels(IoStream& stream, bool runLength, int64_t count, int64_t bytes)
{
  const int64_t pos = stream.Pos(), size = stream.Size();
  if (pos < 0 || size < pos)
    return true; // a pipe: read until it ends
  const int64_t packets = (count + TGA_PACKET_COUNT) / (TGA_PACKET_COUNT + 1);
  return size - pos >= (runLength ? packets * (1 + bytes) : count * bytes);
}

// The rows, once the stream stands at the first pixel.
template <typename Pixel>
PixmapRef DecodeRows(IoStream& stream, const TgaHeader& h, const Pixel& pixel)
{
  // The header test keeps the sides within TGA_MAX_SIDE, but the limit may be lower.
  RefuseHugeImage(h.width, h.height);
  if (!MayHoldPixels(stream, (h.imgtype & TGA_RLE) != 0, int64_t{h.width} * h.height, Pixel::BYTES))
    throw StreamReadException();
  PixmapRef pixmap = AllocatedPixels(Pixmap::Create(h.width, h.height, Pixel::FORMAT, 4));
  const bool topDown = (h.attbits & TGA_TOP_DOWN) != 0;
  const bool mirrored = (h.attbits & TGA_RIGHT_TO_LEFT) != 0;
  const int32_t firstRow = topDown ? 0 : h.height - 1;
  const int32_t step = topDown ? 1 : -1;
  if (h.imgtype & TGA_RLE) {
    RunLengthRows<Pixel> rows(stream, pixel, h.width);
    for (int32_t i = 0, y = firstRow; i < h.height; ++i, y += step)
      rows.ReadRow(pixmap->PixelPtr(0, y));
  } else {
    // At most TGA_MAX_SIDE x 4 bytes, so the count fits ReadBytes.
    const auto rowBytes = AlignedRowBytes(h.width, Pixel::BYTES, 1);
    std::vector<uint8_t> row(static_cast<size_t>(*rowBytes));
    for (int32_t i = 0, y = firstRow; i < h.height; ++i, y += step) {
      stream.ReadBytes(row.data(), static_cast<int32_t>(row.size()));
      StorePixels(pixel, row.data(), pixmap->PixelPtr(0, y), h.width);
    }
  }
  if (mirrored)
    for (int32_t y = 0; y < h.height; ++y)
      MirrorRow<Pixel::FORMAT>(pixmap->PixelPtr(0, y), h.width);
  return pixmap;
}

template <int32_t EntryBits>
PixmapRef DecodeMapped(IoStream& stream, const TgaHeader& h)
{
  const Table table = ReadColourMap<EntryBits>(stream, h);
  return DecodeRows(stream, h, TgaIndex<TgaPixel<EntryBits>::FORMAT>{table});
}

// A map in a file that does not use it.
void SkipColourMap(IoStream& stream, const TgaHeader& h)
{
  if (h.colourmaptype == TGA_COLOUR_MAP)
    stream.SkipBytes(h.maplength * ((h.cosize + 7) / 8));
}

} // namespace

PixmapRef PixmapLoaderTGA::LoadPixmap(const std::shared_ptr<IoStream>& stream)
{
  const TgaHeader h = ReadHeader(*stream);
  if (!IsAcceptedHeader(h))
    return nullptr;
  stream->SkipBytes(h.idlen);
  if (PixelKind(h) == TGA_MAPPED) {
    switch (h.cosize) {
    case 15: return DecodeMapped<15>(*stream, h);
    case 16: return DecodeMapped<16>(*stream, h);
    case 24: return DecodeMapped<24>(*stream, h);
    default: return DecodeMapped<32>(*stream, h);
    }
  }
  SkipColourMap(*stream, h);
  if (PixelKind(h) == TGA_GREY)
    return DecodeRows(*stream, h, TgaGrey{});
  switch (h.psize) {
  case 15: return DecodeRows(*stream, h, TgaPixel<15>{});
  case 16: return DecodeRows(*stream, h, TgaPixel<16>{});
  case 24: return DecodeRows(*stream, h, TgaPixel<24>{});
  default: return DecodeRows(*stream, h, TgaPixel<32>{});
  }
}
