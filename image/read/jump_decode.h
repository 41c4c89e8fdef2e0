#pragma once
// Decoding through the C libraries that leave their frames by longjmp on an
// error (libpng, libjpeg). No C++ exception may unwind through those frames,
// so what stops such a decode that is no fault of the file (memory that could
// not be had, an exception from the stream) is recorded where it happens,
// the decode leaves the library's frames the library's way, and the failure
// is raised once the library's structures are gone.

#include <exception>
#include <new>
#include <utility>

#include "image/pixmap.h"

class DecodeFailure {
public:
  // The first failure is kept: later ones follow from it.
  void Record(std::exception_ptr failure) noexcept
  {
    if (!_failure)
      _failure = std::move(failure);
  }
  void RecordLackOfMemory() noexcept { Record(std::make_exception_ptr(std::bad_alloc())); }
  const std::exception_ptr& Failure() const noexcept { return _failure; }

private:
  std::exception_ptr _failure;
};

// Makes a Read from args (an object owning the library's structures, with
// Decode() and Failure()), decodes, and when that gives nothing raises the
// failure the Read recorded, after the Read is destroyed. A failure the
// library got over, such as an allocation libpng could do without, does not
// cost the image.
template <typename Read, typename... Args>
PixmapRef DecodeOrRaise(Args&&... args)
{
  PixmapRef pixmap;
  std::exception_ptr failure;
  {
    Read read(std::forward<Args>(args)...);
    pixmap = read.Decode();
    failure = read.Failure();
  }
  if (!pixmap && failure)
    std::rethrow_exception(failure);
  return pixmap;
}
