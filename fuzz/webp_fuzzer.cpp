// Arbitrary bytes through the WebP decoder alone: a still image, or the first
// frame of an animation, read by libwebp.

#include "fuzz/fuzz_target.h"
#include "image/pixmap_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::DecodeAlone<PixmapLoaderWebP>(data, size);
  return 0;
}
