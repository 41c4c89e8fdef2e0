// Arbitrary bytes through the GIF decoder alone, read by giflib: the first
// image of a GIF file, then every frame of it composited.

#include "fuzz/fuzz_target.h"
#include "image/read/pixmap_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::DecodeAlone<PixmapLoaderGIF>(data, size);
  fuzz::DecodeAlone<PixmapLoaderGIF>(data, size, true);
  return 0;
}
