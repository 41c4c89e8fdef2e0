// WebP files through libwebp: lossy, lossless and with alpha, decoded
// straight into the pixmap; of an animation, the first frame as the
// animation decoder composes it on its canvas (libwebpdemux). libwebp never
// prints and reports errors by return values.

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <string>

#include "image/image_size.h"
#include "image/pixmap_loader.h"
#include "image/stream_bytes.h"

namespace {

// "RIFF", the chunk size, "WEBP".
constexpr int32_t WEBP_SIGNATURE_BYTES = 12;

struct TAnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

PixmapRef DecodeStill(const std::string& bytes, const WebPBitstreamFeatures& features)
{
  const PixelFormat format = features.has_alpha ? FORMAT_RGBA8888 : FORMAT_RGB888;
  PixmapRef pixmap = TPixmap::Create(features.width, features.height, format, 4);
  if (!pixmap)
    return nullptr;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto size = static_cast<size_t>(pixmap->pitch * pixmap->height);
  const auto stride = static_cast<int>(pixmap->pitch);
  const uint8_t* done = features.has_alpha
                          ? WebPDecodeRGBAInto(data, bytes.size(), pixmap->pixels, size, stride)
                          : WebPDecodeRGBInto(data, bytes.size(), pixmap->pixels, size, stride);
  return done ? pixmap : nullptr;
}

PixmapRef DecodeFirstFrame(const std::string& bytes)
{
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options))
    return nullptr;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  const std::unique_ptr<WebPAnimDecoder, TAnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info))
    return nullptr;
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
    return nullptr;
  const auto width = static_cast<int32_t>(info.canvas_width), height = static_cast<int32_t>(info.canvas_height);
  PixmapRef pixmap = TPixmap::Create(width, height, FORMAT_RGBA8888, 4);
  if (!pixmap)
    return nullptr;
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(pixmap->PixelPtr(0, y), canvas + static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
  return pixmap;
}

} // namespace

PixmapRef TPixmapLoaderWebP::LoadPixmap(const std::shared_ptr<TStream>& stream)
{
  char signature[WEBP_SIGNATURE_BYTES];
  stream->ReadBytes(signature, WEBP_SIGNATURE_BYTES);
  if (std::memcmp(signature, "RIFF", 4) != 0 || std::memcmp(signature + 8, "WEBP", 4) != 0)
    return nullptr;
  std::optional<std::string> rest = ReadRemainingBytes(*stream);
  if (!rest)
    return nullptr;
  const std::string bytes = std::string(signature, WEBP_SIGNATURE_BYTES) + *rest;

  // The header alone: sides, alpha and whether frames follow. For an
  // animation the sides are the canvas's.
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &features) != VP8_STATUS_OK)
    return nullptr;
  if (features.width < 1 || features.height < 1)
    return nullptr;
  RefuseHugeImage(features.width, features.height);
  return features.has_animation ? DecodeFirstFrame(bytes) : DecodeStill(bytes, features);
}
