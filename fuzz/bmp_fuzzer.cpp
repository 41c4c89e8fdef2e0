// Arbitrary bytes through the BMP decoder alone: headers of several sizes,
// palettes, bit fields and run-length data are all read by hand.

#include "fuzz/fuzz_target.h"
#include "image/image_size.h"
#include "image/pixmap_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  TPixmapLoaderBMP loader;
  try {
    if (const PixmapRef pixmap = loader.LoadPixmap(std::make_shared<fuzz::TByteStream>(data, size)))
      fuzz::CheckPixmap(*pixmap);
  } catch (const TStreamReadException&) {
    // Data that ends early: the chain counts it as nothing.
  } catch (const TImageTooLarge&) {
    // Refused before allocating: the driver reports it and goes on.
  }
  return 0;
}
