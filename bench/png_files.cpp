/*
 * Writes a canvas to a PNG file and reads one back as RGBA rows through libpng. Saving and loading
 * follow one pattern: open the file, create the two libpng structs, run the steps that can fail
 * under a setjmp, then destroy the structs on success and failure alike. The file closes itself on
 * return.
 */
#include "bench/png_files.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Sides up to PNG's own limit: strips of many sprites are wide.
constexpr png_uint_32 PNG_MAX_SIDE = 0x7FFFFFFF;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng's error exit jumps back here: nothing in these frames has a
// destructor, the row buffer belongs to the caller.
bool Encode(png_structp png, png_infop info, std::FILE* file, const Canvas& canvas, bool alpha,
            std::vector<uint8_t>& row)
{
  // setjmp gives 0 on the first pass; a libpng error later in this function lands here again with
  // a nonzero value.
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_init_io(png, file);
  png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width), static_cast<png_uint_32>(canvas.height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < canvas.height; ++y) {
    const uint8_t* source = canvas.Pixel(0, y);
    if (alpha) {
      png_write_row(png, source);
      continue;
    }
    // Packs four bytes a pixel into three: pixel 2 moves from source bytes 8 to 10 into row bytes
    // 6 to 8.
    for (int32_t x = 0; x < canvas.width; ++x)
      for (int c = 0; c < 3; ++c)
        row[static_cast<size_t>(x) * 3 + c] = source[x * 4 + c];
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  return true;
}

bool ReadHeader(png_structp png, png_infop info, std::FILE* file)
{
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_init_io(png, file);
  png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
  png_read_info(png, info);
  // Together these requests turn palette, grey and 16-bit images into four 8-bit channels, the
  // layout of a canvas row; the filler adds opaque alpha only where the image has none.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool ReadRows(png_structp png, std::vector<png_bytep>& rows)
{
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  return true;
}

// The canvas and the row list are built between the two setjmp functions, so no error jump skips
// their destructors. ReadRows must set its own jump, as ReadHeader's is dead once that returns.
bool Decode(png_structp png, png_infop info, std::FILE* file, Canvas& canvas)
{
  if (!ReadHeader(png, info, file))
    return false;
  canvas = Canvas(static_cast<int32_t>(png_get_image_width(png, info)), static_cast<int32_t>(png_get_image_height(png, info)));
  std::vector<png_bytep> rows(static_cast<size_t>(canvas.height));
  for (int32_t y = 0; y < canvas.height; ++y)
    rows[static_cast<size_t>(y)] = canvas.Pixel(0, y);
  return ReadRows(png, rows);
}

} // namespace

bool SavePng(const std::string& path, const Canvas& canvas, bool alpha)
{
  const File file(std::fopen(path.c_str(), "wb"));
  if (!file)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(static_cast<size_t>(canvas.width) * 3);
  // When png is null, info is null too, so Encode is skipped.
  const bool written = info && Encode(png, info, file.get(), canvas, alpha, row);
  png_destroy_write_struct(&png, &info);
  return written;
}

bool LoadPngAsRgba(const std::string& path, Canvas& canvas)
{
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file)
    return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool read = info && Decode(png, info, file.get(), canvas);
  png_destroy_read_struct(&png, &info, nullptr);
  return read;
}
