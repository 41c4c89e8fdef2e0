// WebP files through libwebp: lossy, lossless and with alpha, decoded
// straight into the pixmap; of an animation, the first frame (found with
// libwebpdemux) on a transparent canvas of the animation's size, where it
// lands as it would in libwebp's own animation decoder: the first frame is
// drawn onto a cleared canvas, with nothing under it to blend with. libwebp
// never prints and reports errors by status codes; of those, only a failed
// allocation is ours to report (std::bad_alloc). When a reader wants every
// frame (image/animation_frames.h), libwebp's animation decoder composites
// them, and they are laid left to right.

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "image/animation_frames.h"
#include "image/image_size.h"
#include "image/pixmap_loader.h"
#include "image/shared_budget.h"
#include "image/stream_bytes.h"

namespace {

// "RIFF", the chunk size, "WEBP".
constexpr int32_t WEBP_SIGNATURE_BYTES = 12;

struct DemuxerDeleter {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// Decodes one bitstream (a still file, or a frame of an animation) into
// rows stride bytes apart from target on, which has room bytes before the
// block ends. False for data libwebp cannot decode.
bool DecodeInto(const uint8_t* data, size_t size, WEBP_CSP_MODE mode, uint8_t* target, int64_t stride, int64_t room)
{
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config))
    return false;
  config.output.colorspace = mode;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = target;
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = static_cast<size_t>(room);
  const VP8StatusCode status = WebPDecode(data, size, &config);
  if (status == VP8_STATUS_OUT_OF_MEMORY)
    throw std::bad_alloc();
  return status == VP8_STATUS_OK;
}

const uint8_t* BytesOf(const std::string& bytes)
{
  return reinterpret_cast<const uint8_t*>(bytes.data());
}

PixmapRef DecodeStill(const std::string& bytes, const WebPBitstreamFeatures& features)
{
  const PixelFormat format = features.has_alpha ? FORMAT_RGBA8888 : FORMAT_RGB888;
  PixmapRef pixmap = AllocatedPixels(Pixmap::Create(features.width, features.height, format, 4));
  if (!DecodeInto(BytesOf(bytes), bytes.size(), features.has_alpha ? MODE_RGBA : MODE_RGB, pixmap->pixels,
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
  if (!DecodeInto(first.fragment.bytes, first.fragment.size, MODE_RGBA, target, canvas->pitch,
                  canvas->capacity - (target - canvas->pixels)))
    return nullptr;
  return canvas;
}

struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Every frame of an animation as libwebp's animation decoder composites it,
// laid left to right, with the frames' width and durations put in frames;
// nullptr for an animation of one frame, or one the decoder cannot read.
PixmapRef DecodeAllFrames(const std::string& bytes, AnimationFrames& frames)
{
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options))
    return nullptr;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data{BytesOf(bytes), bytes.size()};
  const std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) || info.frame_count < 2)
    return nullptr;
  const auto width = static_cast<int32_t>(info.canvas_width), height = static_cast<int32_t>(info.canvas_height);
  const auto count = static_cast<int32_t>(info.frame_count);
  RefuseHugeSheet(count, width, height);
  // libwebp composites on two canvases of its own beside the sheet.
  ClaimDecodeMemory((int64_t{count} + 2) * width * height * 4);
  PixmapRef sheet = AllocatedPixels(Pixmap::CreateZeroed(count * width, height, FORMAT_RGBA8888, 4));
  std::vector<int32_t> durations;
  int previous = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
      return nullptr;
    CopyFrameToSheet(canvas, int64_t{width} * 4, width, height, *sheet, i * width);
    // Timestamps say when each frame ends.
    durations.push_back(timestamp - previous);
    previous = timestamp;
  }
  frames = {width, std::move(durations)};
  return sheet;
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
    if (PixmapRef sheet = DecodeAllFrames(bytes, *wantedFrames))
      return sheet;
  return DecodeFirstFrame(bytes, features);
}
