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
    WebPPicture picture;
    EXPECT_TRUE(WebPPictureInit(&picture));
    picture.use_argb = 1;
    picture.width = frame.width;
    picture.height = frame.height;
    const std::vector<uint8_t> rgba = RgbaBytes(frame);
    EXPECT_TRUE(WebPPictureImportRGBA(&picture, rgba.data(), frame.width * 4));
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
