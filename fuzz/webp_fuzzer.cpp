// Arbitrary bytes through the WebP decoder alone, read by libwebp: a still
// image, or the first frame of an animation, then every frame of it.

#include "fuzz/fuzz_target.h"
#include "image/read/pixmap_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::DecodeAlone<PixmapLoaderWebP>(data, size);
  fuzz::DecodeAlone<PixmapLoaderWebP>(data, size, true);
  return 0;
}
