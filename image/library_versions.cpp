#include "image/library_versions.h"

#include <gif_lib.h>
#include <webp/decode.h>

namespace {

// libwebp packs its version as 0xMMmmrr.
std::string PackedVersion(int packed)
{
  return std::to_string((packed >> 16) & 0xFF) + "." + std::to_string((packed >> 8) & 0xFF) + "." +
         std::to_string(packed & 0xFF);
}

} // namespace

std::string DecoderLibraryVersions()
{
  return "giflib " + std::to_string(GIFLIB_MAJOR) + "." + std::to_string(GIFLIB_MINOR) + "." +
         std::to_string(GIFLIB_RELEASE) + ", libwebp " + PackedVersion(WebPGetDecoderVersion());
}
