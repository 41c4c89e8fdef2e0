#pragma once
// GIF and WebP files made with giflib's and libwebp's own encoders, so the
// decoder tests do not depend on our decoders' idea of the formats.

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace test {

struct GifFrame {
  int left = 0, top = 0, width = 1, height = 1;
  std::vector<uint8_t> indices; // row by row
  bool interlaced = false;
  int transparent = -1; // index, or -1 for none
  int disposal = DISPOSAL_UNSPECIFIED;
  int delay = 0; // hundredths of a second
};

inline int AppendToString(GifFileType* gif, const GifByteType* bytes, int count)
{
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  return count;
}

// A GIF89a file: a screen, a global colour map of colours (RGB), frames.
inline std::string EncodeGif(int width, int height, const std::vector<uint32_t>& colours,
                             const std::vector<GifFrame>& frames)
{
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, AppendToString, &error);
  EXPECT_TRUE(gif);
  int mapSize = 2;
  while (mapSize < static_cast<int>(colours.size()))
    mapSize *= 2;
  std::vector<GifColorType> entries(static_cast<size_t>(mapSize));
  for (size_t i = 0; i < colours.size(); ++i)
    entries[i] = {static_cast<GifByteType>(colours[i] >> 16), static_cast<GifByteType>(colours[i] >> 8),
                  static_cast<GifByteType>(colours[i])};
  ColorMapObject* map = GifMakeMapObject(mapSize, entries.data());
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
  for (const GifFrame& frame : frames) {
    if (frame.transparent >= 0 || frame.disposal != DISPOSAL_UNSPECIFIED || frame.delay > 0) {
      GraphicsControlBlock control{};
      control.TransparentColor = frame.transparent;
      control.DisposalMode = frame.disposal;
      control.DelayTime = frame.delay;
      GifByteType extension[4];
      const size_t length = EGifGCBToExtension(&control, extension);
      EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), GIF_OK);
    }
    EXPECT_EQ(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr),
              GIF_OK);
    // giflib takes interlaced rows in their stored order.
    std::vector<int> order;
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (frame.interlaced ? 4 : 1); ++pass)
      for (int y = frame.interlaced ? starts[pass] : 0; y < frame.height; y += frame.interlaced ? steps[pass] : 1)
        order.push_back(y);
    for (int y : order) {
      std::vector<GifPixelType> line(frame.indices.begin() + y * frame.width,
                                     frame.indices.begin() + (y + 1) * frame.width);
      EXPECT_EQ(EGifPutLine(gif, line.data(), frame.width), GIF_OK);
    }
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  return bytes;
}

// RGBA bytes of an image, row by row.
inline std::vector<uint8_t> RgbaBytes(const Image& image)
{
  std::vector<uint8_t> rgba;
  for (uint32_t p : image.argb)
    rgba.insert(rgba.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                             static_cast<uint8_t>(p >> 24)});
  return rgba;
}

enum class WebPKind { Lossless, Lossy };

inline std::string EncodeWebP(const Image& image, WebPKind kind)
{
  const std::vector<uint8_t> rgba = RgbaBytes(image);
  uint8_t* out = nullptr;
  const size_t size =
    kind == WebPKind::Lossless
      ? WebPEncodeLosslessRGBA(rgba.data(), image.width, image.height, image.width * 4, &out)
      : WebPEncodeRGBA(rgba.data(), image.width, image.height, image.width * 4, 90, &out);
  EXPECT_GT(size, 0u);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return bytes;
}

// image's pixels in a picture of libwebp's own (WebPPictureFree frees it).
inline WebPPicture PictureOf(const Image& image)
{
  WebPPicture picture;
  EXPECT_TRUE(WebPPictureInit(&picture));
  picture.use_argb = 1;
  picture.width = image.width;
  picture.height = image.height;
  const std::vector<uint8_t> rgba = RgbaBytes(image);
  EXPECT_TRUE(WebPPictureImportRGBA(&picture, rgba.data(), image.width * 4));
  return picture;
}

// picture encoded with config into a file's bytes; frees picture.
inline std::string EncodeWebPPicture(const WebPConfig& config, WebPPicture& picture)
{
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  EXPECT_TRUE(WebPEncode(&config, &picture));
  std::string bytes(reinterpret_cast<const char*>(writer.mem), writer.size);
  WebPMemoryWriterClear(&writer);
  WebPPictureFree(&picture);
  return bytes;
}

// A still WebP whose colours under transparent pixels are kept as given,
// so that blending them shows.
inline std::string EncodeExactWebP(const Image& image, WebPKind kind)
{
  WebPConfig config;
  EXPECT_TRUE(WebPConfigInit(&config));
  config.lossless = kind == WebPKind::Lossless;
  config.quality = 90;
  config.exact = 1;
  WebPPicture picture = PictureOf(image);
  return EncodeWebPPicture(config, picture);
}

// One frame of an animation, placed, blended and disposed as given.
struct WebPFrame {
  Image image;
  int x = 0, y = 0; // even: the container stores half of each
  bool blends = true;        // over the canvas, or replacing it
  bool clearedAfter = false; // its rectangle cleared once shown
  WebPKind kind = WebPKind::Lossless;
  int durationMs = 100;
};

// An animation on a width x height canvas whose frames keep every setting
// given, as libwebp's muxer stores them; the background colour, which
// readers may ignore, is opaque white.
inline std::string MuxAnimatedWebP(int width, int height, const std::vector<WebPFrame>& frames)
{
  WebPMux* mux = WebPMuxNew();
  for (const WebPFrame& frame : frames) {
    const std::string still = EncodeExactWebP(frame.image, frame.kind);
    WebPMuxFrameInfo info{};
    info.bitstream = {reinterpret_cast<const uint8_t*>(still.data()), still.size()};
    info.x_offset = frame.x;
    info.y_offset = frame.y;
    info.duration = frame.durationMs;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = frame.clearedAfter ? WEBP_MUX_DISPOSE_BACKGROUND : WEBP_MUX_DISPOSE_NONE;
    info.blend_method = frame.blends ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND;
    EXPECT_EQ(WebPMuxPushFrame(mux, &info, 1), WEBP_MUX_OK);
  }
  const WebPMuxAnimParams params{0xFFFFFFFF, 0};
  EXPECT_EQ(WebPMuxSetAnimationParams(mux, &params), WEBP_MUX_OK);
  EXPECT_EQ(WebPMuxSetCanvasSize(mux, width, height), WEBP_MUX_OK);
  WebPData data;
  WebPDataInit(&data);
  EXPECT_EQ(WebPMuxAssemble(mux, &data), WEBP_MUX_OK);
  std::string bytes(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPMuxDelete(mux);
  return bytes;
}

// An animation of lossless frames, each shown for its duration in ms
// (100 ms for those past the durations given).
inline std::string EncodeAnimatedWebP(const std::vector<Image>& frames, const std::vector<int>& durationsMs = {})
{
  WebPAnimEncoderOptions options;
  EXPECT_TRUE(WebPAnimEncoderOptionsInit(&options));
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames[0].width, frames[0].height, &options);
  WebPConfig config;
  EXPECT_TRUE(WebPConfigInit(&config));
  config.lossless = 1;
  int timestamp = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Image& frame = frames[i];
    WebPPicture picture = PictureOf(frame);
    EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &picture, timestamp, &config));
    WebPPictureFree(&picture);
    timestamp += i < durationsMs.size() ? durationsMs[i] : 100;
  }
  EXPECT_TRUE(WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr));
  WebPData data;
  WebPDataInit(&data);
  EXPECT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
  std::string bytes(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return bytes;
}

} // namespace test
