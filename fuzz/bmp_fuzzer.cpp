// Arbitrary bytes through the BMP decoder alone: headers of several sizes,
// palettes, bit fields and run-length data are all read by hand.

#include "fuzz/fuzz_target.h"
#include "image/read/pixmap_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::DecodeAlone<PixmapLoaderBMP>(data, size);
  return 0;
}
