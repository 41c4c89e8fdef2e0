// PNG files through libpng's row interface. The rows are decoded straight
// into the pixmap, so a file costs one copy of its pixels, not two.
//
// libpng reports errors by calling our error routine, which jumps back to the
// setjmp in PngRead::Decode. Nothing with a destructor may live in the frames
// that jump crosses: the read callback turns stream exceptions into png_error
// outside its catch block, and everything the decode owns sits in PngRead.
// Memory that cannot be had, for the pixels or inside libpng, is recorded
// there too and raised as std::bad_alloc once libpng's structures are gone
// (jump_decode.h).

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "image/file_stream.h"
#include "image/image_size.h"
#include "image/read/jump_decode.h"
#include "image/read/pixmap_loader.h"
#include "image/png_chunks.h"
#include "image/read/png_direct.h"

namespace {

constexpr int32_t PNG_SIGNATURE_BYTES = sizeof PNG_SIGNATURE;

[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromStream(png_structp png, png_bytep data, size_t length);
png_voidp AllocateForPng(png_structp png, png_alloc_size_t bytes) noexcept;
void FreeForPng(png_structp, png_voidp block) noexcept;

// One decode: libpng's structures, the pixmap, the row table and what
// stopped the decode that was not the file's doing.
class PngRead : public DecodeFailure {
public:
  PngRead(IoStream& stream, bool rgbAsRgba) : _stream(stream), _rgbAsRgba(rgbAsRgba)
  {
    _png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning, this, AllocateForPng,
                                    FreeForPng);
    if (_png)
      _info = png_create_info_struct(_png);
    if (_info) {
      png_set_sig_bytes(_png, PNG_SIGNATURE_BYTES);
      png_set_read_fn(_png, this, ReadFromStream);
      // libpng's own check would call a wider file damaged: the tool
      // reads back the strips it writes, however wide, and its limit is on
      // the pixels (RefuseHugeImage).
      png_set_user_limits(_png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    }
  }

  ~PngRead() { png_destroy_read_struct(&_png, &_info, nullptr); }

  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;

  // Exactly length bytes, or false when the data ends early or the stream
  // fails. Never lets an exception out: the caller is a libpng frame. One
  // that is not the stream's is recorded.
  bool ReadExactly(png_bytep data, size_t length) noexcept
  {
    try {
      while (length > 0) {
        const auto count = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
        _stream.ReadBytes(data, count);
        data += count;
        length -= static_cast<size_t>(count);
      }
      return true;
    } catch (const StreamException&) {
      return false;
    } catch (...) {
      Record(std::current_exception());
      return false;
    }
  }

  // The decoded pixmap, or nullptr for anything libpng refuses or we cannot
  // hold; Failure() then tells whether that was for want of memory.
  PixmapRef Decode()
  {
    if (!_info)
      return nullptr;
    if (setjmp(png_jmpbuf(_png)))
      return nullptr;
    if (!ReadRows())
      return nullptr;
    return std::move(_pixmap);
  }

private:
  // Every libpng call that may fail runs below Decode's setjmp.
  bool ReadRows()
  {
    png_read_info(_png, _info);
    const png_uint_32 width = png_get_image_width(_png, _info);
    const png_uint_32 height = png_get_image_height(_png, _info);
    // The samples as the file stores them, before any transform widens them.
    const int64_t storedBits = int64_t{png_get_bit_depth(_png, _info)} * png_get_channels(_png, _info);
    // Palette to RGB, grey below 8 bits scaled to 0-255, a transparency
    // chunk to an alpha channel, 16-bit samples cut to their high byte.
    // Nothing else: no gamma, no background, no channel reordering.
    png_set_expand(_png);
    png_set_strip_16(_png);
    png_set_interlace_handling(_png);
    // Opaque colour widened to RGBA as it is decoded, when asked for.
    const png_byte fileType = png_get_color_type(_png, _info);
    const bool widen = _rgbAsRgba && (fileType == PNG_COLOR_TYPE_RGB || fileType == PNG_COLOR_TYPE_PALETTE) &&
                       !png_get_valid(_png, _info, PNG_INFO_tRNS);
    if (widen)
      png_set_filler(_png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(_png, _info);

    const std::optional<PixelFormat> format =
        widen ? std::optional<PixelFormat>(FORMAT_RGBA8888) : PixmapFormat(png_get_color_type(_png, _info));
    if (png_get_bit_depth(_png, _info) != 8 || !format)
      return false;
    RefuseHugeImage(width, height);
    // Every pixel's stored bits have to come out of the image data, which
    // lies in what is left of the file (interlacing only adds to them). A
    // stream that does not know its size (a pipe) is read to its end.
    const int64_t pos = _stream.Pos(), size = _stream.Size();
    if (pos >= 0 && size >= pos && !MayInflateTo(size - pos, int64_t{width} * height / 8 * storedBits))
      return false;

    // Within these limits Create refuses no size: nothing from it means no
    // memory. libpng writes every row whole; the padding is cleared below.
    _pixmap = Pixmap::CreateUncleared(static_cast<int32_t>(width), static_cast<int32_t>(height), *format, 4);
    if (!_pixmap)
      return LackOfMemory();
    if (png_get_rowbytes(_png, _info) > static_cast<uint64_t>(_pixmap->pitch))
      return false;
    _rows.reset(new (std::nothrow) png_bytep[height]);
    if (!_rows)
      return LackOfMemory();
    for (png_uint_32 y = 0; y < height; ++y)
      _rows[y] = _pixmap->PixelPtr(0, static_cast<int32_t>(y));

    png_read_image(_png, _rows.get());
    png_read_end(_png, _info);

    if (png_get_color_type(_png, _info) == PNG_COLOR_TYPE_GRAY_ALPHA)
      SpreadGreyAlpha();
    ClearRowPadding();
    return true;
  }

  // The bytes past each row's pixels, up to the next row, which libpng
  // leaves as the block came.
  void ClearRowPadding()
  {
    const int64_t padding = _pixmap->pitch - _pixmap->RowBytes();
    if (padding == 0)
      return;
    for (int32_t y = 0; y < _pixmap->height; ++y)
      std::memset(_pixmap->PixelPtr(_pixmap->width, y), 0, static_cast<size_t>(padding));
  }

  bool LackOfMemory()
  {
    RecordLackOfMemory();
    return false;
  }

  // The pixmap format for libpng's colour type after the transforms.
  static std::optional<PixelFormat> PixmapFormat(png_byte colourType)
  {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
      return FORMAT_I8;
    case PNG_COLOR_TYPE_RGB:
      return FORMAT_RGB888;
    case PNG_COLOR_TYPE_RGB_ALPHA:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return FORMAT_RGBA8888;
    default:
      return std::nullopt;
    }
  }

  // Grey-with-alpha rows were decoded as g, a pairs into the first half of
  // each RGBA row. Widen them in place to g, g, g, a, from the right end so
  // no pair is overwritten before it is read.
  void SpreadGreyAlpha()
  {
    for (int32_t y = 0; y < _pixmap->height; ++y) {
      uint8_t* row = _pixmap->PixelPtr(0, y);
      for (int64_t x = _pixmap->width - 1; x >= 0; --x) {
        const uint8_t grey = row[2 * x];
        const uint8_t alpha = row[2 * x + 1];
        uint8_t* pixel = row + 4 * x;
        pixel[0] = pixel[1] = pixel[2] = grey;
        pixel[3] = alpha;
      }
    }
  }

  IoStream& _stream;
  bool _rgbAsRgba;
  png_structp _png = nullptr;
  png_infop _info = nullptr;
  PixmapRef _pixmap;
  std::unique_ptr<png_bytep[]> _rows;
};

void ReadFromStream(png_structp png, png_bytep data, size_t length)
{
  if (!static_cast<PngRead*>(png_get_io_ptr(png))->ReadExactly(data, length))
    png_error(png, "unexpected end of data");
}

// Every allocation of libpng's, so that one that fails is known for what it
// is: libpng reports it as just another error.
png_voidp AllocateForPng(png_structp png, png_alloc_size_t bytes) noexcept
{
  void* block = std::malloc(bytes);
  if (!block)
    static_cast<PngRead*>(png_get_mem_ptr(png))->RecordLackOfMemory();
  return block;
}

void FreeForPng(png_structp, png_voidp block) noexcept
{
  std::free(block);
}

} // namespace

PixmapRef PixmapLoaderPNG::LoadPixmap(const std::shared_ptr<IoStream>& stream)
{
  IoStream* source = stream.get();
  png_byte signature[PNG_SIGNATURE_BYTES];
  try {
    source->ReadBytes(signature, PNG_SIGNATURE_BYTES);
  } catch (const StreamReadException&) {
    return nullptr; // shorter than a signature: no PNG
  }
  if (png_sig_cmp(signature, 0, PNG_SIGNATURE_BYTES) != 0)
    return nullptr;
  // The common file the quick way; libpng has the last word on the rest.
  const int64_t afterSignature = source->Pos();
  if (afterSignature >= 0 && source->Size() > afterSignature) {
    if (PixmapRef pixmap = DecodePngDirect(*source, _rgbAsRgba))
      return pixmap;
    if (source->Seek(afterSignature) != afterSignature)
      return nullptr;
  }
  return DecodeWithLibpng(*source, _rgbAsRgba);
}

PixmapRef PixmapLoaderPNG::DecodeWithLibpng(IoStream& stream, bool rgbAsRgba)
{
  return DecodeOrRaise<PngRead>(stream, rgbAsRgba);
}
