// The quick PNG path against libpng, on the same bytes (a whole file,
// signature first), with RGB kept and widened to RGBA. Every file the quick
// path reads must come out of libpng's row interface with the same size,
// layout and pixels; a file it refuses as too large, libpng must refuse the
// same way. What the quick path leaves alone is libpng's to decide, and
// nothing to compare.

#include <cstring>

#include "fuzz/fuzz_target.h"
#include "image/image_size.h"
#include "image/read/pixmap_loader.h"
#include "image/png_chunks.h"
#include "image/read/png_direct.h"

namespace {

struct Decoded {
  PixmapRef pixmap;
  bool tooLarge = false;
};

template <typename Decode>
Decoded DecodeAfterSignature(const uint8_t* data, size_t size, Decode decode)
{
  fuzz::ByteStream stream(data, size);
  stream.Seek(sizeof PNG_SIGNATURE);
  try {
    return {decode(stream), false};
  } catch (const ImageTooLarge&) {
    return {nullptr, true};
  }
}

void Compare(const uint8_t* data, size_t size, bool rgbAsRgba)
{
  const Decoded quick = DecodeAfterSignature(
      data, size, [&](IoStream& stream) { return DecodePngDirect(stream, rgbAsRgba); });
  if (!quick.pixmap && !quick.tooLarge)
    return;
  const Decoded libpng = DecodeAfterSignature(
      data, size, [&](IoStream& stream) { return PixmapLoaderPNG::DecodeWithLibpng(stream, rgbAsRgba); });
  if (quick.tooLarge) {
    fuzz::Require(libpng.tooLarge);
    return;
  }
  const Pixmap& a = *quick.pixmap;
  fuzz::CheckPixmap(a);
  fuzz::Require(libpng.pixmap != nullptr);
  const Pixmap& b = *libpng.pixmap;
  fuzz::Require(a.width == b.width && a.height == b.height && a.format == b.format);
  const auto rowBytes = static_cast<size_t>(a.RowBytes());
  for (int32_t y = 0; y < a.height; ++y)
    fuzz::Require(std::memcmp(a.PixelPtr(0, y), b.PixelPtr(0, y), rowBytes) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < sizeof PNG_SIGNATURE || std::memcmp(data, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0)
    return 0;
  for (const bool rgbAsRgba : {false, true})
    Compare(data, size, rgbAsRgba);
  return 0;
}
