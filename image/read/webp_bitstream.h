#pragma once
// One WebP bitstream (a still file, or one frame of an animation) decoded by
// libwebp into memory of ours.

#include <webp/decode.h>

#include <cstddef>
#include <cstdint>
#include <new>

// Decodes data into rows stride bytes apart from target on, which has room
// bytes before its block ends. False for data libwebp cannot decode; a
// failed allocation is ours to report, as std::bad_alloc.
inline bool DecodeWebPInto(const uint8_t* data, size_t size, WEBP_CSP_MODE mode, uint8_t* target, int64_t stride,
                           int64_t room)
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
