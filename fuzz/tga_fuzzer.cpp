// Arbitrary bytes through the TGA decoder alone. It is asked first in the
// chain and has no signature, so it meets every file the tool is given.

#include "fuzz/fuzz_target.h"
#include "image/read/pixmap_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  PixmapLoaderTGA loader;
  try {
    if (const PixmapRef pixmap = loader.LoadPixmap(std::make_shared<fuzz::ByteStream>(data, size)))
      fuzz::CheckPixmap(*pixmap);
  } catch (const StreamReadException&) {
    // Data that ends early: the chain counts it as nothing.
  }
  return 0;
}
