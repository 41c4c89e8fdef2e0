// Arbitrary bytes through the WebP decoder alone.

#include "fuzz/fuzz_target.h"
#include "image/image_size.h"
#include "image/pixmap_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  TPixmapLoaderWebP loader;
  try {
    if (const PixmapRef pixmap = loader.LoadPixmap(std::make_shared<fuzz::TByteStream>(data, size)))
      fuzz::CheckPixmap(*pixmap);
  } catch (const TStreamReadException&) {
    // Shorter than a signature: the chain counts it as nothing.
  } catch (const TImageTooLarge&) {
    // Refused before allocating: the driver reports it and goes on.
  }
  return 0;
}
