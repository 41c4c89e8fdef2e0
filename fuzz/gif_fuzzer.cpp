// Arbitrary bytes through the GIF decoder alone: the first image of a GIF file, read by giflib.

#include "fuzz/fuzz_target.h"
#include "image/pixmap_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::DecodeAlone<PixmapLoaderGIF>(data, size);
  return 0;
}
