#pragma once
// The decoder contract. LoadPixmap is handed the stream positioned where the
// file begins; it may read any amount, gives a new pixmap or nullptr (a file
// it does not take or cannot decode), may raise StreamReadException when the
// data ends early (counted as nullptr), raises ImageTooLarge (image_size.h)
// before allocating for an image past the pixel limit and std::bad_alloc
// when the memory for the pixels or its working buffers cannot be had, and
// never closes the stream or prints anything. A damaged file is never
// reported as lack of memory.

#include <new>

#include "console/io_stream.h"
#include "image/pixmap.h"

// pixmap, made by a decoder for a size it has checked (RefuseHugeImage and
// its own limits) so that Create cannot have refused the size itself; when
// it is nullptr the memory could not be had, and std::bad_alloc is raised.
inline PixmapRef AllocatedPixels(PixmapRef pixmap)
{
  if (!pixmap)
    throw std::bad_alloc();
  return pixmap;
}

class PixmapLoader {
public:
  virtual ~PixmapLoader() = default;
  virtual PixmapRef LoadPixmap(const std::shared_ptr<IoStream>& stream) = 0;
};

class PixmapLoaderTGA final : public PixmapLoader {
public:
  PixmapRef LoadPixmap(const std::shared_ptr<IoStream>& stream) override;
};

class PixmapLoaderPNG final : public PixmapLoader {
public:
  // rgbAsRgba: RGB (and palette) images without transparency come out as
  // RGBA8888 with opaque alpha instead of RGB888.
  explicit PixmapLoaderPNG(bool rgbAsRgba = false) : _rgbAsRgba(rgbAsRgba) {}
  PixmapRef LoadPixmap(const std::shared_ptr<IoStream>& stream) override;

  // The file through libpng's row interface alone, as LoadPixmap reads
  // what the quick path (image/read/png_direct.h) leaves: stream is positioned
  // after the signature. Lets the quick path be checked against libpng.
  static PixmapRef DecodeWithLibpng(IoStream& stream, bool rgbAsRgba);

private:
  bool _rgbAsRgba;
};

class PixmapLoaderJPG final : public PixmapLoader {
public:
  PixmapRef LoadPixmap(const std::shared_ptr<IoStream>& stream) override;
};

class PixmapLoaderBMP final : public PixmapLoader {
public:
  PixmapRef LoadPixmap(const std::shared_ptr<IoStream>& stream) override;
};

class PixmapLoaderGIF final : public PixmapLoader {
public:
  PixmapRef LoadPixmap(const std::shared_ptr<IoStream>& stream) override;
};

class PixmapLoaderWebP final : public PixmapLoader {
public:
  PixmapRef LoadPixmap(const std::shared_ptr<IoStream>& stream) override;
};
