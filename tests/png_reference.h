#pragma once
// An independent reading of plain (non-interlaced) PNG files for the decoder
// tests: chunks parsed by hand, IDAT inflated with zlib, filters undone, and
// each pixel turned into the ARGB value the decoder must give. The decoder
// reads the common 8-bit RGB and RGBA files on its own quick path
// (image/read/png_direct.cpp) and leaves all others to libpng; this spells the
// expected values out from the raw samples and shares no code with either,
// so they meet only in the file.

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/pixel_format.h"

namespace test {

struct PngReference {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
  uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

namespace png_reference_detail {

inline uint32_t BigEndian32(const std::string& bytes, size_t at)
{
  return (uint32_t{static_cast<uint8_t>(bytes[at])} << 24) | (uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16) |
         (uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8) | static_cast<uint8_t>(bytes[at + 3]);
}

inline uint32_t BigEndian16(const std::string& bytes, size_t at)
{
  return (uint32_t{static_cast<uint8_t>(bytes[at])} << 8) | static_cast<uint8_t>(bytes[at + 1]);
}

inline uint8_t Paeth(int a, int b, int c)
{
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

} // namespace png_reference_detail

// Fails the test (and gives an empty reference) for files it cannot read.
inline PngReference ReadPngReference(const std::string& file)
{
  using namespace png_reference_detail;
  PngReference ref;
  uint32_t depth = 0, colourType = 0, interlace = 0;
  std::string palette, transparency, compressed;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = BigEndian32(file, at);
    const std::string type = file.substr(at + 4, 4);
    const std::string data = file.substr(at + 8, length);
    if (type == "IHDR") {
      ref.width = static_cast<int>(BigEndian32(data, 0));
      ref.height = static_cast<int>(BigEndian32(data, 4));
      depth = static_cast<uint8_t>(data[8]);
      colourType = static_cast<uint8_t>(data[9]);
      interlace = static_cast<uint8_t>(data[12]);
    } else if (type == "PLTE") {
      palette = data;
    } else if (type == "tRNS") {
      transparency = data;
    } else if (type == "IDAT") {
      compressed += data;
    }
    at += 12 + length;
  }
  if (interlace != 0) {
    ADD_FAILURE() << "interlaced files are not read here";
    return {};
  }

  const uint32_t channels = colourType == 0 || colourType == 3 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
  const size_t bitsPerPixel = channels * depth;
  const size_t rowBytes = (ref.width * bitsPerPixel + 7) / 8;
  const size_t filterStep = bitsPerPixel < 8 ? 1 : bitsPerPixel / 8;
  std::vector<uint8_t> raw(ref.height * (rowBytes + 1));
  uLongf rawSize = raw.size();
  if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK ||
      rawSize != raw.size()) {
    ADD_FAILURE() << "cannot inflate the image data";
    return {};
  }

  std::vector<uint8_t> rows(ref.height * rowBytes);
  for (int y = 0; y < ref.height; ++y) {
    const uint8_t filter = raw[y * (rowBytes + 1)];
    const uint8_t* in = &raw[y * (rowBytes + 1) + 1];
    uint8_t* out = &rows[y * rowBytes];
    const uint8_t* up = y > 0 ? out - rowBytes : nullptr;
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= filterStep ? out[i - filterStep] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= filterStep ? up[i - filterStep] : 0;
      const int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? Paeth(a, b, c) : 0;
      out[i] = static_cast<uint8_t>(in[i] + predictor);
    }
  }

  // Sample c of pixel x in row y, at the file's own depth.
  auto sample = [&](int x, int y, uint32_t c) -> uint32_t {
    const uint8_t* row = &rows[y * rowBytes];
    const size_t index = x * channels + c;
    if (depth == 16)
      return (uint32_t{row[2 * index]} << 8) | row[2 * index + 1];
    if (depth == 8)
      return row[index];
    const size_t bit = index * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
  };
  // Samples widened to 8 bits: 16-bit ones keep their high byte, low depths
  // are scaled so that the largest value becomes 255.
  auto to8 = [&](uint32_t v) -> uint32_t { return depth == 16 ? v >> 8 : v * 255 / ((1u << depth) - 1); };
  auto transparent = [&](int x, int y) {
    for (uint32_t c = 0; c < channels; ++c)
      if (sample(x, y, c) != BigEndian16(transparency, 2 * c))
        return false;
    return true;
  };

  for (int y = 0; y < ref.height; ++y) {
    for (int x = 0; x < ref.width; ++x) {
      uint32_t r, g, b, a = 255;
      switch (colourType) {
      case 0:
        r = g = b = to8(sample(x, y, 0));
        if (!transparency.empty() && transparent(x, y))
          a = 0;
        break;
      case 2:
        r = to8(sample(x, y, 0)), g = to8(sample(x, y, 1)), b = to8(sample(x, y, 2));
        if (!transparency.empty() && transparent(x, y))
          a = 0;
        break;
      case 3: {
        const uint32_t i = sample(x, y, 0);
        r = static_cast<uint8_t>(palette[3 * i]), g = static_cast<uint8_t>(palette[3 * i + 1]);
        b = static_cast<uint8_t>(palette[3 * i + 2]);
        if (i < transparency.size())
          a = static_cast<uint8_t>(transparency[i]);
        break;
      }
      case 4:
        r = g = b = to8(sample(x, y, 0)), a = to8(sample(x, y, 1));
        break;
      default:
        r = to8(sample(x, y, 0)), g = to8(sample(x, y, 1)), b = to8(sample(x, y, 2)), a = to8(sample(x, y, 3));
      }
      ref.argb.push_back(MakeArgb(a, r, g, b));
    }
  }
  return ref;
}

} // namespace test
