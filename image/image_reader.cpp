/*
 * Opens a file, offers its data to a fixed chain of decoders and turns the outcome into a pixmap
 * or a named problem. ReadImage sorts out errors of the file itself first, then hands a stream to
 * ReadImageStream, which rewinds for each decoder until one gives a pixmap. The decoder objects
 * are shared by all calls.
 */
#include "image/image_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "image/file_stream.h"
#include "image/image_size.h"
#include "image/pixmap_loader.h"

namespace {

// The loader chain, in the order the decoders are asked. TGA has no signature
// and goes first; every other format would fail its header test anyway.
TPixmapLoaderTGA tgaLoader;
TPixmapLoaderPNG pngLoader;
TPixmapLoaderPNG pngLoaderRgba(true);
TPixmapLoaderJPG jpegLoader;
TPixmapLoaderBMP bmpLoader;
TPixmapLoaderGIF gifLoader;
TPixmapLoaderWebP webpLoader;
const std::array<TPixmapLoader*, 6> kLoaderChain = {&tgaLoader, &pngLoader, &jpegLoader, &bmpLoader, &gifLoader, &webpLoader};
// Differs from kLoaderChain only in the PNG decoder; the order must stay the same in both.
const std::array<TPixmapLoader*, 6> kRgbaLoaderChain = {&tgaLoader,  &pngLoaderRgba, &jpegLoader,
                                                        &bmpLoader, &gifLoader,     &webpLoader};

// A file stream that tells how far reading has come.
class TProgressStream : public TStreamWrapper {
public:
  TProgressStream(std::shared_ptr<TStream> stream, std::function<void(int64_t, int64_t)> progress)
      : TStreamWrapper(std::move(stream)), _progress(std::move(progress))
  {
  }
  // Reports after the read, with the underlying stream's own position. That position can fall back
  // when the next decoder starts from the beginning again.
  int32_t Read(void* buffer, int32_t count) override
  {
    const int32_t got = _stream->Read(buffer, count);
    _progress(_stream->Pos(), _stream->Size());
    return got;
  }

private:
  std::function<void(int64_t, int64_t)> _progress;
};

ImageRead Refusal(ImageRead::Problem problem, std::string detail = {})
{
  return ImageRead{nullptr, problem, std::move(detail)};
}

} // namespace

ImageRead ReadImage(const std::string& path, const std::function<void(int64_t, int64_t)>& progress, RgbLayout rgb,
                    int64_t maxPixels)
{
  using Problem = ImageRead::Problem;
  // An empty path skips open and counts as ENOENT. Working from a descriptor lets fstat below
  // examine the very file that is then read.
  const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = path.empty() ? ENOENT : errno;
    // ENOTDIR means that a part of the path before the last is no directory, as in a.png/b, so
    // there is no such file either.
    if (error == ENOENT || error == ENOTDIR)
      return Refusal(Problem::NoSuchFile);
    if (error == EACCES || error == EPERM)
      return Refusal(Problem::PermissionDenied);
    return Refusal(Problem::Unreadable, std::strerror(error));
  }
  struct stat status {};
  // POSIX lets a directory be opened for reading, so it has to be told apart here; otherwise it
  // would fail only at the first read.
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(fd);
    return Refusal(Problem::IsDirectory);
  }
  // On success the FILE takes over the descriptor, and closing the stream closes both; until then
  // each early return has to close fd itself.
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    return Refusal(Problem::Unreadable, std::strerror(errno));
  }
  std::shared_ptr<TStream> stream = TCStream::CreateWithCStream(file, TCStream::MODE_READ);
  if (progress)
    stream = std::make_shared<TProgressStream>(std::move(stream), progress);

  // Must live across the decoding: the decoders check the thread's limit, which its destructor
  // puts back on every way out.
  const TImagePixelLimit limit(maxPixels);
  try {
    if (PixmapRef image = ReadImageStream(stream, rgb))
      return ImageRead{std::move(image), Problem::None, {}};
  } catch (const TImageTooLarge& refusal) {
    return Refusal(Problem::TooLarge, refusal.what());
  } catch (const std::bad_alloc&) {
    // A decoder that took the file could not have the memory for it.
    return Refusal(Problem::OutOfMemory);
  }
  return Refusal(Problem::NotAnImage);
}

// Unlike ReadImage, this lets an image that is too large, or memory that runs out, reach the
// caller as an exception.
PixmapRef ReadImageFile(const std::string& path)
{
  if (path.empty())
    return nullptr;
  std::shared_ptr<TCStream> stream = TCStream::OpenFile(path, true, false);
  if (!stream)
    return nullptr;
  return ReadImageStream(stream);
}

PixmapRef ReadImageStream(const std::shared_ptr<TStream>& stream, RgbLayout rgb)
{
  const int64_t start = stream->Pos();
  if (start < 0)
    return nullptr;
  for (TPixmapLoader* loader : rgb == RgbLayout::Rgba8888 ? kRgbaLoaderChain : kLoaderChain) {
    // A decoder that declined may already have read the signature or more, so the next needs the
    // starting position again.
    stream->Seek(start);
    try {
      if (PixmapRef pixmap = loader->LoadPixmap(stream))
        return pixmap;
    } catch (const TStreamException&) {
      // Data ended early or the stream failed: this decoder gives nothing.
    }
  }
  return nullptr;
}
