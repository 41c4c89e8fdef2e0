#pragma once
// The six storage layouts of a pixmap and the ARGB value every pixel
// operation speaks: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
//
// The Load/Store templates are the single definition of how each layout maps
// to ARGB. Hot loops instantiate them for one format chosen outside the loop,
// so no per-pixel switch or call remains.

#include <cstdint>
#include <cstring>
#include <type_traits>

enum PixelFormat : int32_t {
  FORMAT_I8 = 1,       // v: grey, reads with alpha 255
  FORMAT_A8 = 2,       // a: alpha, reads as white
  FORMAT_BGR888 = 3,   // B, G, R
  FORMAT_RGB888 = 4,   // R, G, B
  FORMAT_BGRA8888 = 5, // B, G, R, A
  FORMAT_RGBA8888 = 6, // R, G, B, A
};

constexpr int32_t BytesPerPixel(int32_t format)
{
  switch (format) {
  case FORMAT_I8:
  case FORMAT_A8:
    return 1;
  case FORMAT_BGR888:
  case FORMAT_RGB888:
    return 3;
  default:
    return 4;
  }
}

constexpr uint32_t MakeArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
  return (a << 24) | (r << 16) | (g << 8) | b;
}

template <int32_t F>
inline uint32_t LoadArgb(const uint8_t* p)
{
  if constexpr (F == FORMAT_I8)
    return MakeArgb(255, p[0], p[0], p[0]);
  else if constexpr (F == FORMAT_A8)
    return MakeArgb(p[0], 255, 255, 255);
  else if constexpr (F == FORMAT_BGR888)
    return MakeArgb(255, p[2], p[1], p[0]);
  else if constexpr (F == FORMAT_RGB888)
    return MakeArgb(255, p[0], p[1], p[2]);
  else if constexpr (F == FORMAT_BGRA8888)
    return MakeArgb(p[3], p[2], p[1], p[0]);
  else
    return MakeArgb(p[3], p[0], p[1], p[2]);
}

template <int32_t F>
inline void StoreArgb(uint8_t* p, uint32_t argb)
{
  const uint8_t a = static_cast<uint8_t>(argb >> 24);
  const uint8_t r = static_cast<uint8_t>(argb >> 16);
  const uint8_t g = static_cast<uint8_t>(argb >> 8);
  const uint8_t b = static_cast<uint8_t>(argb);
  if constexpr (F == FORMAT_I8) {
    p[0] = static_cast<uint8_t>((r + g + b) / 3);
  } else if constexpr (F == FORMAT_A8) {
    p[0] = a;
  } else if constexpr (F == FORMAT_BGR888) {
    p[0] = b, p[1] = g, p[2] = r;
  } else if constexpr (F == FORMAT_RGB888) {
    p[0] = r, p[1] = g, p[2] = b;
  } else if constexpr (F == FORMAT_BGRA8888) {
    p[0] = b, p[1] = g, p[2] = r, p[3] = a;
  } else {
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  }
}

// The four bytes an RGBA8888 pixel of value argb holds, as one native word:
// lets RGBA loops compare a pixel with a colour in a single load.
inline uint32_t RgbaWord(uint32_t argb)
{
  uint8_t bytes[4];
  StoreArgb<FORMAT_RGBA8888>(bytes, argb);
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

inline uint32_t LoadWord(const uint8_t* p)
{
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// Calls body with the format as a compile-time constant
// (std::integral_constant), so the switch happens once, outside the loop.
template <typename Body>
decltype(auto) WithFormat(PixelFormat format, Body&& body)
{
  switch (format) {
  case FORMAT_I8: return body(std::integral_constant<int32_t, FORMAT_I8>());
  case FORMAT_A8: return body(std::integral_constant<int32_t, FORMAT_A8>());
  case FORMAT_BGR888: return body(std::integral_constant<int32_t, FORMAT_BGR888>());
  case FORMAT_RGB888: return body(std::integral_constant<int32_t, FORMAT_RGB888>());
  case FORMAT_BGRA8888: return body(std::integral_constant<int32_t, FORMAT_BGRA8888>());
  default: return body(std::integral_constant<int32_t, FORMAT_RGBA8888>());
  }
}

// Converts count pixels at source, laid out in sourceFormat, into count pixels
// at target in targetFormat. Equal formats copy the bytes unchanged; otherwise
// each target pixel gets what a store of the source pixel's ARGB value gives.
void ConvertRow(const uint8_t* source, PixelFormat sourceFormat, uint8_t* target, PixelFormat targetFormat, int64_t count);
