#include <algorithm>
#include <vector>

#include "image/image_size.h"
#include "image/pixmap_loader.h"

// Truevision TGA: an 18-byte header, an optional image ID, then true-colour
// rows, either stored plainly (type 2) or as run-length packets (type 10).
// Colour-mapped and grey files are not read. There is no signature, and this
// decoder is asked first, so the header test below is what keeps other
// formats from being misread as TGA.

namespace {

// Larger sides are refused by the header test: it keeps a decode below
// 4096 x 4096 x 4 bytes (64 MiB) and makes random data less likely to pass.
constexpr int32_t TGA_MAX_SIDE = 4096;
static_assert(int64_t{TGA_MAX_SIDE} * TGA_MAX_SIDE <= MAX_IMAGE_PIXELS, "every accepted TGA is within the pixel limit");

constexpr uint8_t TGA_NO_COLOUR_MAP = 0;
constexpr uint8_t TGA_TRUE_COLOUR = 2;
constexpr uint8_t TGA_TRUE_COLOUR_RLE = 10;

// Descriptor bit 5: the first stored row is the top one. Without it rows are
// stored bottom-up.
constexpr uint8_t TGA_TOP_DOWN = 0x20;

// Packet header: bit 7 set means one pixel value repeated, clear means raw
// values follow. The low seven bits hold the pixel count minus one, since a
// packet never holds zero pixels.
constexpr uint8_t TGA_RUN_PACKET = 0x80;
constexpr uint8_t TGA_PACKET_COUNT = 0x7F;

struct tgahdr {
  uint8_t idlen = 0;
  uint8_t colourmaptype = 0;
  uint8_t imgtype = 0;
  uint8_t indexlo = 0;
  uint8_t indexhi = 0;
  uint8_t lenlo = 0;
  uint8_t lenhi = 0;
  uint8_t cosize = 0;
  uint16_t x0 = 0;
  uint16_t y0 = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t psize = 0;   // bits per pixel
  uint8_t attbits = 0; // image descriptor: origin and alpha-bit count
};

tgahdr ReadHeader(TStream& stream)
{
  tgahdr h;
  h.idlen = stream.ReadByte();
  h.colourmaptype = stream.ReadByte();
  h.imgtype = stream.ReadByte();
  h.indexlo = stream.ReadByte();
  h.indexhi = stream.ReadByte();
  h.lenlo = stream.ReadByte();
  h.lenhi = stream.ReadByte();
  h.cosize = stream.ReadByte();
  h.x0 = stream.ReadShort();
  h.y0 = stream.ReadShort();
  h.width = stream.ReadShort();
  h.height = stream.ReadShort();
  h.psize = stream.ReadByte();
  h.attbits = stream.ReadByte();
  return h;
}

bool IsAcceptedHeader(const tgahdr& h)
{
  const bool trueColour = h.imgtype == TGA_TRUE_COLOUR || h.imgtype == TGA_TRUE_COLOUR_RLE;
  const bool knownDepth = h.psize == 15 || h.psize == 16 || h.psize == 24 || h.psize == 32;
  return h.colourmaptype == TGA_NO_COLOUR_MAP && trueColour && knownDepth && h.width >= 1 &&
         h.width <= TGA_MAX_SIDE && h.height >= 1 && h.height <= TGA_MAX_SIDE;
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

// Decodes count stored pixels into pixmap pixels.
template <int32_t Bits>
void StorePixels(const uint8_t* source, uint8_t* target, int32_t count)
{
  using Pixel = TgaPixel<Bits>;
  constexpr int32_t out = BytesPerPixel(Pixel::FORMAT);
  for (int32_t i = 0; i < count; ++i, source += Pixel::BYTES, target += out)
    StoreArgb<Pixel::FORMAT>(target, Pixel::Argb(source));
}

template <int32_t Bits>
void FillPixels(uint32_t argb, uint8_t* target, int32_t count)
{
  constexpr int32_t format = TgaPixel<Bits>::FORMAT;
  constexpr int32_t out = BytesPerPixel(format);
  for (int32_t i = 0; i < count; ++i, target += out)
    StoreArgb<format>(target, argb);
}

// Run-length packets run on from one row into the next, so the packet in
// progress outlives the row that started it. Whatever is left of a packet
// when the last row is full is never read.
template <int32_t Bits>
class TRunLengthRows {
public:
  TRunLengthRows(TStream& stream, int32_t width)
      : _stream(stream), _width(width), _scratch(static_cast<size_t>(width) * BYTES)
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
        FillPixels<Bits>(_value, at, count);
      } else {
        _stream.ReadBytes(_scratch.data(), count * BYTES);
        StorePixels<Bits>(_scratch.data(), at, count);
      }
      x += count;
      _left -= count;
    }
  }

private:
  static constexpr int32_t BYTES = TgaPixel<Bits>::BYTES;
  static constexpr int32_t OUT = BytesPerPixel(TgaPixel<Bits>::FORMAT);

  void StartPacket()
  {
    const uint8_t header = _stream.ReadByte();
    _run = (header & TGA_RUN_PACKET) != 0;
    _left = (header & TGA_PACKET_COUNT) + 1;
    if (_run) {
      uint8_t stored[BYTES];
      _stream.ReadBytes(stored, BYTES);
      _value = TgaPixel<Bits>::Argb(stored);
    }
  }

  TStream& _stream;
  int32_t _width;
  std::vector<uint8_t> _scratch; // raw values of the current span
  int32_t _left = 0;             // pixels still to come from the current packet
  bool _run = false;
  uint32_t _value = 0;           // the value a run repeats
};

template <int32_t Bits>
PixmapRef Decode(TStream& stream, const tgahdr& h)
{
  PixmapRef pixmap = TPixmap::Create(h.width, h.height, TgaPixel<Bits>::FORMAT, 4);
  if (!pixmap)
    return nullptr;
  stream.SkipBytes(h.idlen);
  const bool topDown = (h.attbits & TGA_TOP_DOWN) != 0;
  const int32_t firstRow = topDown ? 0 : h.height - 1;
  const int32_t step = topDown ? 1 : -1;
  if (h.imgtype == TGA_TRUE_COLOUR_RLE) {
    TRunLengthRows<Bits> rows(stream, h.width);
    for (int32_t i = 0, y = firstRow; i < h.height; ++i, y += step)
      rows.ReadRow(pixmap->PixelPtr(0, y));
  } else {
    // At most TGA_MAX_SIDE x 4 bytes, so the count fits ReadBytes.
    const auto rowBytes = AlignedRowBytes(h.width, TgaPixel<Bits>::BYTES, 1);
    std::vector<uint8_t> row(static_cast<size_t>(*rowBytes));
    for (int32_t i = 0, y = firstRow; i < h.height; ++i, y += step) {
      stream.ReadBytes(row.data(), static_cast<int32_t>(row.size()));
      StorePixels<Bits>(row.data(), pixmap->PixelPtr(0, y), h.width);
    }
  }
  return pixmap;
}

} // namespace

PixmapRef TPixmapLoaderTGA::LoadPixmap(const std::shared_ptr<TStream>& stream)
{
  const tgahdr h = ReadHeader(*stream);
  if (!IsAcceptedHeader(h))
    return nullptr;
  switch (h.psize) {
  case 15: return Decode<15>(*stream, h);
  case 16: return Decode<16>(*stream, h);
  case 24: return Decode<24>(*stream, h);
  default: return Decode<32>(*stream, h);
  }
}
