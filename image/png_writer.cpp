#include "image/png_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "console/progress.h"
#include "image/file_stream.h"

namespace {

// PNG's own limit on a side; libpng's default of one million would refuse
// the wide strips many small sprites make.
constexpr png_uint_32 PNG_MAX_SIDE = 0x7FFFFFFF;

struct WriteContext {
  TStream* stream;
  bool streamFailed = false;
};

// libpng's callbacks must not let a C++ exception through its frames: a
// stream failure is noted and turned into libpng's own error exit.
void WriteCallback(png_structp png, png_bytep data, size_t length)
{
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  try {
    while (length > 0) {
      const auto chunk = static_cast<int32_t>(std::min<size_t>(length, 1 << 30));
      context->stream->WriteBytes(data, chunk);
      data += chunk;
      length -= static_cast<size_t>(chunk);
    }
  } catch (const TStreamException&) {
    context->streamFailed = true;
    png_error(png, "write failed");
  }
}

void FlushCallback(png_structp png)
{
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  try {
    context->stream->Flush();
  } catch (const TStreamException&) {
    context->streamFailed = true;
    png_error(png, "flush failed");
  }
}

[[noreturn]] void SilentError(png_structp png, png_const_charp)
{
  png_longjmp(png, 1);
}

void SilentWarning(png_structp, png_const_charp) {}

struct Layout {
  int colourType;
  int transforms;
};

Layout LayoutFor(int32_t format)
{
  switch (format) {
  case FORMAT_I8: return {PNG_COLOR_TYPE_GRAY, PNG_TRANSFORM_IDENTITY};
  case FORMAT_BGR888: return {PNG_COLOR_TYPE_RGB, PNG_TRANSFORM_BGR};
  case FORMAT_RGB888: return {PNG_COLOR_TYPE_RGB, PNG_TRANSFORM_IDENTITY};
  case FORMAT_BGRA8888: return {PNG_COLOR_TYPE_RGB_ALPHA, PNG_TRANSFORM_BGR};
  default: return {PNG_COLOR_TYPE_RGB_ALPHA, PNG_TRANSFORM_IDENTITY};
  }
}

// The rows of the image being written, for the progress line.
thread_local int32_t progressRows = 0;

// Everything between setjmp and the error exit lives outside this frame, so
// nothing needs to be volatile.
bool Encode(png_structp png, png_infop info, const TPixmap& pixmap, int32_t level, std::vector<png_bytep>& rows)
{
  if (setjmp(png_jmpbuf(png)))
    return false;
  const Layout layout = LayoutFor(pixmap.format);
  png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
  png_set_compression_level(png, std::clamp(level, 0, 9));
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixmap.width), static_cast<png_uint_32>(pixmap.height), 8,
               layout.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_set_write_status_fn(png, [](png_structp, png_uint_32 row, int) { UpdateProgress(row, progressRows); });
  progressRows = pixmap.height;
  png_write_png(png, info, layout.transforms, nullptr);
  return true;
}

} // namespace

bool WritePng(const TPixmap& source, TStream& stream, int32_t level)
{
  // A8 has no PNG layout of its own: it goes out as white with alpha.
  PixmapRef converted = source.format == FORMAT_A8 ? source.Convert(FORMAT_RGBA8888) : nullptr;
  const TPixmap& pixmap = converted ? *converted : source;

  std::vector<png_bytep> rows(static_cast<size_t>(std::max(pixmap.height, 0)));
  for (int32_t y = 0; y < pixmap.height; ++y)
    rows[static_cast<size_t>(y)] = pixmap.PixelPtr(0, y);

  WriteContext context{&stream};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  bool written = false;
  if (info) {
    png_set_write_fn(png, &context, WriteCallback, FlushCallback);
    written = Encode(png, info, pixmap, level, rows);
  }
  png_destroy_write_struct(&png, &info);
  if (context.streamFailed)
    throw TStreamWriteException();
  return written;
}
