#include "image/image_reader.h"

#include <array>

#include "console/text_ops.h"
#include "image/file_stream.h"
#include "image/pixmap_loader.h"

namespace {

// The loader chain, in the order the decoders are asked. TGA has no signature
// and goes first; every other format would fail its header test anyway.
TPixmapLoaderTGA tgaLoader;
TPixmapLoaderPNG pngLoader;
TPixmapLoaderJPG jpegLoader;
TPixmapLoaderBMP bmpLoader;
TPixmapLoaderGIF gifLoader;
TPixmapLoaderWebP webpLoader;
const std::array<TPixmapLoader*, 6> kLoaderChain = {&tgaLoader, &pngLoader, &jpegLoader, &bmpLoader, &gifLoader, &webpLoader};

} // namespace

PixmapRef ReadImageFile(const String& path)
{
  // "::" would name a protocol handler; the tool has none.
  if (path.empty() || ContainsText(path, u"::"))
    return nullptr;
  std::shared_ptr<TCStream> stream = TCStream::OpenFile(path, true, false);
  if (!stream)
    return nullptr;
  return ReadImageStream(stream);
}

PixmapRef ReadImageStream(const std::shared_ptr<TStream>& stream)
{
  const int64_t start = stream->Pos();
  if (start < 0)
    return nullptr;
  for (TPixmapLoader* loader : kLoaderChain) {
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
