#pragma once
// What the PNG writer tests share: a stream collecting bytes in memory,
// test pictures, libpng's own encoding of a pixmap for comparison, and the
// pieces of a written file (IDAT lengths, the inflated filtered rows, the
// pixels as libpng decodes them).

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/io_stream.h"
#include "image/pixmap.h"

namespace test {

class StringSink : public IoStream {
public:
  std::string bytes;
  int32_t Write(const void* buffer, int32_t count) override
  {
    bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    return count;
  }
};

inline uint32_t NextRandom(uint32_t& state)
{
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// A smooth gradient with varying alpha, in format.
inline PixmapRef GradientPixmap(int32_t width, int32_t height, PixelFormat format)
{
  auto rgba = Pixmap::Create(width, height, FORMAT_RGBA8888, 4);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      rgba->WritePixel(x, y, MakeArgb((255 - 3 * y) & 255, (x * 5) & 255, (y * 7) & 255, ((x + y) * 3) & 255));
  return rgba->Convert(format);
}

// Something like a strip of sprites: boxes of shaded colour with
// see-through corners and a little noise on a magenta background, in format.
inline PixmapRef SheetPixmap(int32_t width, int32_t height, PixelFormat format, uint32_t seed = 7)
{
  auto rgba = Pixmap::Create(width, height, FORMAT_RGBA8888, 4);
  rgba->ClearPixels(0xFFFF00FF);
  uint32_t state = seed;
  for (int32_t left = 0; left < width;) {
    const int32_t w = std::min<int32_t>(width - left, 4 + static_cast<int32_t>(NextRandom(state) % 40));
    const int32_t h = std::min<int32_t>(height, 4 + static_cast<int32_t>(NextRandom(state) % static_cast<uint32_t>(height)));
    const uint32_t base = NextRandom(state);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool corner = (x < 2 || x >= w - 2) && (y < 2 || y >= h - 2);
        const uint32_t shade = (base + static_cast<uint32_t>(x * 3 + y * 5) + (NextRandom(state) % 4)) & 0xFFFFFF;
        rgba->WritePixel(left + x, y, corner ? 0x00000000 : 0xFF000000 | shade);
      }
    left += w + 1;
  }
  return rgba->Convert(format);
}

// libpng's encoding of pixmap (in I8, RGB888 or RGBA8888) at zlib level 9
// with its default filters, as the writer did before it filtered rows itself.
inline std::string EncodeWithLibpng(const Pixmap& pixmap)
{
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(static_cast<size_t>(pixmap.height));
  for (int32_t y = 0; y < pixmap.height; ++y)
    rows[static_cast<size_t>(y)] = pixmap.PixelPtr(0, y);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng failed";
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t size) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
      },
      nullptr);
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_compression_level(png, 9);
  const int colourType = pixmap.format == FORMAT_I8     ? PNG_COLOR_TYPE_GRAY
                         : pixmap.format == FORMAT_RGB888 ? PNG_COLOR_TYPE_RGB
                                                          : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixmap.width), static_cast<png_uint_32>(pixmap.height), 8,
               colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

inline uint32_t ReadBigEndian32(const std::string& bytes, size_t at)
{
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

struct Chunk {
  std::string type;
  std::string data;
  bool crcMatches;
};

inline std::vector<Chunk> ReadChunks(const std::string& file)
{
  std::vector<Chunk> chunks;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = ReadBigEndian32(file, at);
    const std::string body = file.substr(at + 4, 4 + size_t{length});
    const auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    chunks.push_back({body.substr(0, 4), body.substr(4), crc == ReadBigEndian32(file, at + 8 + length)});
    at += 12 + size_t{length};
  }
  return chunks;
}

// The IDAT chunks' data, joined: the zlib stream of the filtered rows.
inline std::string ImageData(const std::string& file)
{
  std::string compressed;
  for (const Chunk& chunk : ReadChunks(file))
    if (chunk.type == "IDAT")
      compressed += chunk.data;
  return compressed;
}

// The zlib stream of the IDAT chunks, inflated: the filtered rows.
inline std::string FilteredRows(const std::string& file)
{
  std::string compressed = ImageData(file);
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char buffer[1 << 16];
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  EXPECT_EQ(status, Z_STREAM_END) << "the image data is no complete zlib stream";
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the zlib stream";
  inflateEnd(&z);
  return out;
}

// Every pixel as ARGB, decoded by libpng's simplified API.
inline std::vector<uint32_t> DecodeWithLibpng(const std::string& file, int32_t& width, int32_t& height)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    ADD_FAILURE() << "libpng cannot read the file: " << image.message;
    return {};
  }
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    ADD_FAILURE() << "libpng cannot decode the file: " << image.message;
    return {};
  }
  width = static_cast<int32_t>(image.width);
  height = static_cast<int32_t>(image.height);
  std::vector<uint32_t> argb(bytes.size() / 4);
  for (size_t i = 0; i < argb.size(); ++i)
    argb[i] = MakeArgb(bytes[i * 4 + 3], bytes[i * 4 + 2], bytes[i * 4 + 1], bytes[i * 4]);
  return argb;
}

inline std::vector<uint32_t> PixelsOf(const Pixmap& pixmap)
{
  std::vector<uint32_t> argb;
  argb.reserve(static_cast<size_t>(pixmap.width) * static_cast<size_t>(pixmap.height));
  for (int32_t y = 0; y < pixmap.height; ++y)
    for (int32_t x = 0; x < pixmap.width; ++x)
      argb.push_back(pixmap.ReadPixel(x, y));
  return argb;
}

} // namespace test
