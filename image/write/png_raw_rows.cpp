/*
 * Gives a pixmap's rows as PNG samples, as a pointer into the pixmap where the layouts match and
 * otherwise from one of two buffers used in turn.
 */
#include "image/write/png_raw_rows.h"

PngLayout PngLayoutFor(PixelFormat pixmapFormat)
{
  switch (pixmapFormat) {
  case FORMAT_I8: return {FORMAT_I8, 0, 1};
  case FORMAT_BGR888:
  case FORMAT_RGB888: return {FORMAT_RGB888, 2, 3};
  default: return {FORMAT_RGBA8888, 6, 4};
  }
}

PngRawRows::PngRawRows(const Pixmap& pixmap)
    : _pixmap(pixmap), _layout(PngLayoutFor(pixmap.format)), _bytes(int64_t{pixmap.width} * _layout.channels)
{
}

const uint8_t* PngRawRows::Row(int32_t y)
{
  const uint8_t* source = _pixmap.PixelPtr(0, y);
  if (_pixmap.format == _layout.format)
    return source;
  std::vector<uint8_t>& buffer = _buffers[_next];
  // Flipping between 0 and 1 leaves the previous call's converted row intact.
  _next ^= 1;
  buffer.resize(static_cast<size_t>(_bytes));
  ConvertRow(source, _pixmap.format, buffer.data(), _layout.format, _pixmap.width);
  return buffer.data();
}
