#pragma once
// Pixmap: a rectangle of pixels stored row by row with a row stride (pitch),
// in one of the six layouts of pixel_format.h. It owns its memory, or it
// borrows memory that _source keeps alive: the pixmap a window looks into, or
// a PixelBlock that many small pixmaps share. Pixmaps are shared through
// std::shared_ptr.
//
// Pixel operations check no positions: validation happens where rectangles
// are made (the decoders, Window's callers), never per pixel.

#include <cstdint>
#include <memory>

#include "image/pixel_format.h"

class Pixmap;
using PixmapRef = std::shared_ptr<Pixmap>;

class Pixmap : public std::enable_shared_from_this<Pixmap> {
public:
  uint8_t* pixels = nullptr; // first byte of pixel (0, 0)
  int32_t width = 0;
  int32_t height = 0;
  int64_t pitch = 0; // bytes from one row's start to the next
  PixelFormat format = FORMAT_RGBA8888;
  int64_t capacity = -1;         // bytes owned at pixels, -1 for borrowed memory
  std::shared_ptr<void> _source; // what keeps borrowed memory alive

  Pixmap() = default;
  Pixmap(const Pixmap&) = delete;
  Pixmap& operator=(const Pixmap&) = delete;
  ~Pixmap();

  // A pixmap owning fresh, uninitialised memory; rows padded to align bytes.
  // nullptr when the size cannot be represented or allocated.
  static PixmapRef Create(int32_t width, int32_t height, PixelFormat format, int32_t align = 4);
  // The same with every byte 0: large blocks come that way from the kernel,
  // so nothing has to be written to clear them.
  static PixmapRef CreateZeroed(int32_t width, int32_t height, PixelFormat format, int32_t align = 4);
  // Create for a decoder that writes every byte of every row, padding
  // included, before anything reads them: a large block handed out again is
  // not cleared first, so a decode that fails early costs only what it wrote.
  static PixmapRef CreateUncleared(int32_t width, int32_t height, PixelFormat format, int32_t align = 4);
  // CreateUncleared with a block of at least bytes, for a decoder that
  // stages data in it; capacity tells how large the block came out.
  static PixmapRef CreateWithRoom(int32_t width, int32_t height, PixelFormat format, int64_t bytes);
  // A pixmap over memory that stays the caller's to keep alive.
  static PixmapRef CreateStatic(uint8_t* pixels, int32_t width, int32_t height, int64_t pitch, PixelFormat format);

  uint8_t* PixelPtr(int32_t x, int32_t y) const
  {
    return pixels + y * pitch + static_cast<int64_t>(x) * BytesPerPixel(format);
  }

  // Shares memory with this pixmap and keeps it alive. The rectangle must lie
  // inside this pixmap.
  PixmapRef Window(int32_t x, int32_t y, int32_t w, int32_t h);
  // An independent, compact copy. Throws std::bad_alloc without memory.
  PixmapRef Copy() const;
  // Converts the source's rows into this pixmap at (x, y); no clipping.
  void Paste(const Pixmap& source, int32_t x, int32_t y);
  // A new pixmap holding every pixel converted. Throws std::bad_alloc.
  PixmapRef Convert(PixelFormat targetFormat) const;

  uint32_t ReadPixel(int32_t x, int32_t y) const;
  void WritePixel(int32_t x, int32_t y, uint32_t argb);
  void ClearPixels(uint32_t argb);

  int64_t RowBytes() const { return static_cast<int64_t>(width) * BytesPerPixel(format); }
};
