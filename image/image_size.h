#pragma once
// Byte sizes of pixel rows and blocks, computed in 64 bits and checked before
// anything is allocated. Every decoder and Create go through these, so a size
// that cannot be represented becomes "nothing" in one place.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "image/refusal.h"
#include "image/shared_budget.h"

// Largest block of pixel memory we ask for: keeps every product below in
// range of int64_t and of size_t on 64-bit hosts.
inline constexpr int64_t MAX_PIXMAP_BYTES = int64_t{1} << 40;

// width * bytesPerPixel rounded up to a multiple of align.
inline std::optional<int64_t> AlignedRowBytes(int64_t width, int64_t bytesPerPixel, int64_t align)
{
  if (width < 0 || bytesPerPixel < 0 || align < 1 || width > MAX_PIXMAP_BYTES)
    return std::nullopt;
  const int64_t raw = width * bytesPerPixel;
  if (raw > MAX_PIXMAP_BYTES)
    return std::nullopt;
  return (raw + align - 1) / align * align;
}

// rowBytes * rows, or nothing past MAX_PIXMAP_BYTES.
inline std::optional<int64_t> BlockBytes(int64_t rowBytes, int64_t rows)
{
  if (rowBytes < 0 || rows < 0)
    return std::nullopt;
  if (rowBytes != 0 && rows > MAX_PIXMAP_BYTES / rowBytes)
    return std::nullopt;
  return rowBytes * rows;
}

// The most pixels an image may have: a 16384 x 16384 sheet. A header can
// claim far more than its file holds (a 200-byte JPEG may claim 65500 x
// 65500 and decode as grey once its data ends), and cutting such an image
// would take memory out of all proportion to the file. The total is limited,
// not each side, because long strips of frames are normal.
inline constexpr int64_t MAX_IMAGE_PIXELS = int64_t{1} << 28;

// The most pixels an image read on this thread may have: MAX_IMAGE_PIXELS,
// or less while a ImagePixelLimit lowers it.
inline thread_local int64_t imagePixelLimit = MAX_IMAGE_PIXELS;

// Lowers this thread's pixel limit (never raises it) while it lives: the
// decoders refuse larger images before they allocate anything.
class ImagePixelLimit {
public:
  explicit ImagePixelLimit(int64_t limit) : _before(imagePixelLimit)
  {
    imagePixelLimit = limit < _before ? limit : _before;
  }
  ~ImagePixelLimit() { imagePixelLimit = _before; }
  ImagePixelLimit(const ImagePixelLimit&) = delete;
  ImagePixelLimit& operator=(const ImagePixelLimit&) = delete;

private:
  int64_t _before;
};

// Raised by a decoder, before it allocates anything, for an image larger
// than the pixel limit. Not a stream error: the caller reports it.
class ImageTooLarge : public SheetRefusal {
public:
  ImageTooLarge(int64_t width, int64_t height)
      : SheetRefusal(std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
                           std::to_string(imagePixelLimit) + " this tool takes")
  {
  }
  // Any other measure of the image past this tool's limit, said in what.
  explicit ImageTooLarge(const std::string& what) : SheetRefusal(what) {}
};

// Every decoder calls this with the image's sides right before it allocates
// the image: past the pixel limit it raises ImageTooLarge, and within it the
// image's memory, at most 4 bytes a pixel, is claimed from the budget of
// sheets that run at once (image/shared_budget.h), which may wait.
inline void RefuseHugeImage(int64_t width, int64_t height)
{
  if (width > 0 && height > imagePixelLimit / width)
    throw ImageTooLarge(width, height);
  ClaimDecodeMemory(width * height * 4);
}
