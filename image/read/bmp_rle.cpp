#include "image/read/bmp_rle.h"

#include <algorithm>

// The data is a sequence of two-byte codes. A first byte n > 0 repeats the
// second byte's index (RLE8) or its two nibbles in turn (RLE4) n times. A
// first byte of 0 is an escape: 0 ends the line, 1 ends the bitmap, 2 moves
// right and up by the next two bytes, and n >= 3 gives n indices as they are,
// padded to a whole number of 16-bit words.

namespace {

constexpr uint8_t RLE_ESCAPE = 0;
constexpr uint8_t RLE_END_OF_LINE = 0;
constexpr uint8_t RLE_END_OF_BITMAP = 1;
constexpr uint8_t RLE_DELTA = 2;

// Where the next pixel goes: x across the row, y counting stored rows from
// the bottom one.
class RleCursor {
public:
  RleCursor(Pixmap& pixmap, const BmpPalette& palette) : _pixmap(pixmap), _palette(palette) {}

  bool Done() const { return _y >= _pixmap.height; }

  // count pixels taking, in turn, the indices first and second. Pixels past
  // the row's end are dropped: the row's edge is kept here alone.
  void Put(int32_t count, uint8_t first, uint8_t second)
  {
    const int32_t inside = std::clamp(_pixmap.width - _x, 0, count);
    uint8_t* p = _pixmap.PixelPtr(_x, _pixmap.height - 1 - _y);
    const uint32_t colours[2] = {_palette[first], _palette[second]};
    for (int32_t i = 0; i < inside; ++i, p += 4)
      StoreArgb<FORMAT_BGRA8888>(p, colours[i & 1]);
    Advance(count);
  }

  void EndLine() { _x = 0, ++_y; }
  // y grows by at most 255 past the last row, since the loop stops there.
  void Move(int32_t dx, int32_t dy) { Advance(dx), _y += dy; }

private:
  // Every x from the row's width on is off the row; stopping there keeps x
  // from growing without bound in a long row of codes.
  void Advance(int32_t dx) { _x = std::min(_x + dx, _pixmap.width); }

  Pixmap& _pixmap;
  const BmpPalette& _palette;
  int32_t _x = 0;
  int32_t _y = 0;
};

// n indices given as they are; the stream then stands on a 16-bit boundary.
void PutAbsolute(IoStream& stream, int32_t bitsPerIndex, int32_t count, RleCursor& cursor)
{
  uint8_t bytes[256];
  const int32_t stored = bitsPerIndex == 8 ? count : (count + 1) / 2;
  stream.ReadBytes(bytes, stored + stored % 2);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t index = bitsPerIndex == 8 ? bytes[i] : (i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F);
    cursor.Put(1, index, index);
  }
}

} // namespace

void ReadRunLengthRows(IoStream& stream, int32_t bitsPerIndex, const BmpPalette& palette, Pixmap& pixmap)
{
  RleCursor cursor(pixmap, palette);
  while (!cursor.Done()) {
    uint8_t code[2];
    stream.ReadBytes(code, 2);
    if (code[0] != RLE_ESCAPE) {
      const uint8_t first = bitsPerIndex == 8 ? code[1] : code[1] >> 4;
      const uint8_t second = bitsPerIndex == 8 ? code[1] : code[1] & 0x0F;
      cursor.Put(code[0], first, second);
    } else if (code[1] == RLE_END_OF_LINE) {
      cursor.EndLine();
    } else if (code[1] == RLE_END_OF_BITMAP) {
      return;
    } else if (code[1] == RLE_DELTA) {
      uint8_t delta[2];
      stream.ReadBytes(delta, 2);
      cursor.Move(delta[0], delta[1]);
    } else {
      PutAbsolute(stream, bitsPerIndex, code[1], cursor);
    }
  }
}
