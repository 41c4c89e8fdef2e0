/*
 * Turns a path or an open stream into a pixmap by offering the data to a fixed list of decoders
 * until one returns an image. ReadImage opens the path itself so that it can tell the reasons for
 * failure apart, then hands the stream to ReadImageStream. ReadImageFile takes the same route but
 * reduces a file that can't be opened or decoded to nullptr. The loaders are shared by all calls,
 * and the two chains differ only in their PNG entry.
 */
#include "image/read/image_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "image/file_stream.h"
#include "image/image_size.h"
#include "image/read/pixmap_loader.h"

namespace {

// The loader chain, in the order the decoders are asked. TGA has no signature
// and goes first; every other format would fail its header test anyway.
PixmapLoaderTGA tgaLoader;
PixmapLoaderPNG pngLoader;
PixmapLoaderPNG pngLoaderRgba(true);
PixmapLoaderJPG jpegLoader;
PixmapLoaderBMP bmpLoader;
PixmapLoaderGIF gifLoader;
PixmapLoaderWebP webpLoader;
const std::array<PixmapLoader*, 6> LOADER_CHAIN = {&tgaLoader, &pngLoader, &jpegLoader, &bmpLoader, &gifLoader, &webpLoader};
const std::array<PixmapLoader*, 6> RGBA_LOADER_CHAIN = {&tgaLoader,  &pngLoaderRgba, &jpegLoader,
                                                        &bmpLoader, &gifLoader,     &webpLoader};

// A file stream that tells how far reading has come.
class ProgressStream : public StreamWrapper {
public:
  ProgressStream(std::shared_ptr<IoStream> stream, std::function<void(int64_t, int64_t)> progress)
      : StreamWrapper(std::move(stream)), _progress(std::move(progress))
  {
  }
  int32_t Read(void* buffer, int32_t count) override
  {
    const int32_t got = _stream->Read(buffer, count);
    // Reported after the read, so the position includes the bytes just delivered. It can drop
    // between calls, because ReadImageStream rewinds for each decoder.
    _progress(_stream->Pos(), _stream->Size());
    return got;
  }

private:
  std::function<void(int64_t, int64_t)> _progress;
};

ImageRead Refusal(ImageRead::Problem problem, std::string detail = {})
{
  return ImageRead{nullptr, problem, std::move(detail), {}};
}

} // namespace

ImageRead ReadImage(const std::string& path, const std::function<void(int64_t, int64_t)>& progress, RgbLayout rgb,
                    int64_t maxPixels, bool allFrames)
{
  using Problem = ImageRead::Problem;
  const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // An empty path never reaches open, so errno would be stale here; it counts as a missing file.
    const int error = path.empty() ? ENOENT : errno;
    if (error == ENOENT || error == ENOTDIR)
      return Refusal(Problem::NoSuchFile);
    if (error == EACCES || error == EPERM)
      return Refusal(Problem::PermissionDenied);
    return Refusal(Problem::Unreadable, std::strerror(error));
  }
  struct stat status {};
  // Opening a directory read-only succeeds, so it has to be caught here, before a decoder reads
  // from it.
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(fd);
    return Refusal(Problem::IsDirectory);
  }
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    return Refusal(Problem::Unreadable, std::strerror(errno));
  }
  std::shared_ptr<IoStream> stream = CStream::CreateWithCStream(file, CStream::MODE_READ);
  if (progress)
    stream = std::make_shared<ProgressStream>(std::move(stream), progress);

  // Neither this limit nor wanted is passed to ReadImageStream, so both must be in place before
  // the call and outlive it. frames is declared before wanted, which holds its address.
  const ImagePixelLimit limit(maxPixels);
  AnimationFrames frames;
  const AllFramesWanted wanted(allFrames ? &frames : nullptr);
  try {
    if (PixmapRef image = ReadImageStream(stream, rgb))
      return ImageRead{std::move(image), Problem::None, {}, std::move(frames)};
  } catch (const ImageTooLarge& refusal) {
    return Refusal(Problem::TooLarge, refusal.what());
  } catch (const std::bad_alloc&) {
    // A decoder that took the file could not have the memory for it.
    return Refusal(Problem::OutOfMemory);
  }
  // A stream that fails partway also ends here, since ReadImageStream swallows a StreamException
  // from a decoder.
  return Refusal(Problem::NotAnImage);
}

PixmapRef ReadImageFile(const std::string& path)
{
  if (path.empty())
    return nullptr;
  std::shared_ptr<CStream> stream = CStream::OpenFile(path, true, false);
  if (!stream)
    return nullptr;
  return ReadImageStream(stream);
}

PixmapRef ReadImageStream(const std::shared_ptr<IoStream>& stream, RgbLayout rgb)
{
  const int64_t start = stream->Pos();
  if (start < 0)
    return nullptr;
  for (PixmapLoader* loader : rgb == RgbLayout::Rgba8888 ? RGBA_LOADER_CHAIN : LOADER_CHAIN) {
    // A decoder that declined may have read any amount: with start at 100, the next one begins at
    // 100 again.
    stream->Seek(start);
    try {
      if (PixmapRef pixmap = loader->LoadPixmap(stream))
        return pixmap;
    } catch (const StreamException&) {
      // Data ended early or the stream failed: this decoder gives nothing.
    }
  }
  return nullptr;
}
