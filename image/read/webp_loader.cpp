// WebP files through libwebp: lossy, lossless and with alpha, decoded
// straight into the pixmap; of an animation, the first frame (found with
// libwebpdemux) on a transparent canvas of the animation's size, where it
// lands as it would in libwebp's own animation decoder: the first frame is
// drawn onto a cleared canvas, with nothing under it to blend with. libwebp
// never prints and reports errors by status codes; of those, only a failed
// allocation is ours to report (std::bad_alloc). When a reader wants every
// frame (image/read/animation_frames.h), image/read/webp_animation.h composites them.

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <string>

#include "image/read/animation_frames.h"
#include "image/image_size.h"
#include "image/read/pixmap_loader.h"
#include "image/read/stream_bytes.h"
#include "image/read/webp_animation.h"
#include "image/read/webp_bitstream.h"

namespace {

// "RIFF", the chunk size, "WEBP".
constexpr int32_t WEBP_SIGNATURE_BYTES = 12;

struct DemuxerDeleter {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

const uint8_t* BytesOf(const std::string& bytes)
{
  return reinterpret_cast<const uint8_t*>(bytes.data());
}

PixmapRef DecodeStill(const std::string& bytes, const WebPBitstreamFeatures& features)
{
  const PixelFormat format = features.has_alpha ? FORMAT_RGBA8888 : FORMAT_RGB888;
  PixmapRef pixmap = AllocatedPixels(Pixmap::Create(features.width, features.height, format, 4));
  if (!DecodeWebPInto(BytesOf(bytes), bytes.size(), features.has_alpha ? MODE_RGBA : MODE_RGB, pixmap->pixels,
                      pixmap->pitch, pixmap->capacity))
    return nullptr;
  return pixmap;
}

// features give the canvas's sides.
PixmapRef DecodeFirstFrame(const std::string& bytes, const WebPBitstreamFeatures& features)
{
  const WebPData data{BytesOf(bytes), bytes.size()};
  const std::unique_ptr<WebPDemuxer, DemuxerDeleter> demuxer(WebPDemux(&data));
  if (!demuxer)
    return nullptr;
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demuxer.get(), 1, &frame))
    return nullptr;
  // The frame's data lies in bytes; the iterator holds nothing else.
  const WebPIterator first = frame;
  WebPDemuxReleaseIterator(&frame);
  const auto canvasWidth = static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH));
  const auto canvasHeight = static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT));
  if (canvasWidth != features.width || canvasHeight != features.height || first.x_offset < 0 ||
      first.y_offset < 0 || first.width > canvasWidth - first.x_offset ||
      first.height > canvasHeight - first.y_offset)
    return nullptr;
  PixmapRef canvas = AllocatedPixels(Pixmap::CreateZeroed(canvasWidth, canvasHeight, FORMAT_RGBA8888, 4));
  uint8_t* target = canvas->PixelPtr(first.x_offset, first.y_offset);
  if (!DecodeWebPInto(first.fragment.bytes, first.fragment.size, MODE_RGBA, target, canvas->pitch,
                      canvas->capacity - (target - canvas->pixels)))
    return nullptr;
  return canvas;
}

} // namespace

PixmapRef PixmapLoaderWebP::LoadPixmap(const std::shared_ptr<IoStream>& stream)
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
  if (WebPGetFeatures(BytesOf(bytes), bytes.size(), &features) != VP8_STATUS_OK)
    return nullptr;
  if (features.width < 1 || features.height < 1)
    return nullptr;
  RefuseHugeImage(features.width, features.height);
  if (!features.has_animation)
    return DecodeStill(bytes, features);
  if (wantedFrames)
    if (PixmapRef sheet = DecodeWebPAnimation(bytes, *wantedFrames))
      return sheet;
  return DecodeFirstFrame(bytes, features);
}
