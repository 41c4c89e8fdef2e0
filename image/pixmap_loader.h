#pragma once
// The decoder contract. LoadPixmap is handed the stream positioned where the
// file begins; it may read any amount, gives a new pixmap or nullptr, may
// raise TStreamReadException when the data ends early (counted as nullptr)
// and never closes the stream or prints anything.

#include "console/io_stream.h"
#include "image/pixmap.h"

class TPixmapLoader {
public:
  virtual ~TPixmapLoader() = default;
  virtual PixmapRef LoadPixmap(const std::shared_ptr<TStream>& stream) = 0;
};

class TPixmapLoaderTGA final : public TPixmapLoader {
public:
  PixmapRef LoadPixmap(const std::shared_ptr<TStream>& stream) override;
};

class TPixmapLoaderPNG final : public TPixmapLoader {
public:
  // rgbAsRgba: RGB (and palette) images without transparency come out as
  // RGBA8888 with opaque alpha instead of RGB888.
  explicit TPixmapLoaderPNG(bool rgbAsRgba = false) : _rgbAsRgba(rgbAsRgba) {}
  PixmapRef LoadPixmap(const std::shared_ptr<TStream>& stream) override;

  // The file through libpng's row interface alone, as LoadPixmap reads
  // what the quick path (image/png_direct.h) leaves: stream is positioned
  // after the signature. Lets the quick path be checked against libpng.
  static PixmapRef DecodeWithLibpng(TStream& stream, bool rgbAsRgba);

private:
  bool _rgbAsRgba;
};

class TPixmapLoaderJPG final : public TPixmapLoader {
public:
  PixmapRef LoadPixmap(const std::shared_ptr<TStream>& stream) override;
};

class TPixmapLoaderBMP final : public TPixmapLoader {
public:
  PixmapRef LoadPixmap(const std::shared_ptr<TStream>& stream) override;
};

class TPixmapLoaderGIF final : public TPixmapLoader {
public:
  PixmapRef LoadPixmap(const std::shared_ptr<TStream>& stream) override;
};

class TPixmapLoaderWebP final : public TPixmapLoader {
public:
  PixmapRef LoadPixmap(const std::shared_ptr<TStream>& stream) override;
};
