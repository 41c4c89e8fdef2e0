#include "image/library_versions.h"

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <libdeflate.h>
#include <png.h>
#include <webp/decode.h>
#include <zlib.h>

namespace {

// libwebp packs its version as 0xMMmmrr.
std::string PackedVersion(int packed)
{
  return std::to_string((packed >> 16) & 0xFF) + "." + std::to_string((packed >> 8) & 0xFF) + "." +
         std::to_string(packed & 0xFF);
}

// "libjpeg-turbo 2.1.5" when the header is libjpeg-turbo's (it packs its
// version as MMMmmmppp in decimal), else the libjpeg interface version:
// "libjpeg API 62".
std::string JpegVersion()
{
#ifdef LIBJPEG_TURBO_VERSION_NUMBER
  constexpr long packed = LIBJPEG_TURBO_VERSION_NUMBER;
  return "libjpeg-turbo " + std::to_string(packed / 1000000) + "." + std::to_string(packed / 1000 % 1000) + "." +
         std::to_string(packed % 1000);
#else
  return "libjpeg API " + std::to_string(JPEG_LIB_VERSION);
#endif
}

} // namespace

std::string DecoderLibraryVersions()
{
  return "giflib " + std::to_string(GIFLIB_MAJOR) + "." + std::to_string(GIFLIB_MINOR) + "." +
         std::to_string(GIFLIB_RELEASE) + ", libwebp " + PackedVersion(WebPGetDecoderVersion());
}

std::string LibraryVersions()
{
  return "libpng " + std::string(png_get_libpng_ver(nullptr)) + ", " + JpegVersion() + ", " +
         DecoderLibraryVersions() + ", libdeflate " LIBDEFLATE_VERSION_STRING ", zlib " + zlibVersion();
}
