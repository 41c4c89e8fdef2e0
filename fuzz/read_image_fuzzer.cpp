// Arbitrary bytes through the whole loader chain (TGA, PNG, JPEG, BMP, GIF,
// WebP, in that order), as the tool reads every file named on its command line.

#include "fuzz/fuzz_target.h"
#include "image/read/image_reader.h"
#include "image/image_size.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  try {
    if (const PixmapRef pixmap = ReadImageStream(std::make_shared<fuzz::ByteStream>(data, size)))
      fuzz::CheckPixmap(*pixmap);
  } catch (const ImageTooLarge&) {
    // Refused before allocating: the driver reports it and goes on.
  }
  return 0;
}
