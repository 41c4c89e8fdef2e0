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
