/*
 * Creates, copies, converts and fills pixmaps. The owning creators differ in the allocator they
 * pass to CreateWith, which checks the arguments, sizes the block and records that size in
 * capacity. Borrowed pixmaps carry capacity -1 instead, and the destructor goes by that sign. Copy
 * runs through Convert and Convert through Paste, which hands each row to ConvertRow.
 */
#include "image/pixmap.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "image/image_size.h"
#include "image/pixel_memory.h"

Pixmap::~Pixmap()
{
  // Capacity must be the very size asked of the allocator, since FreePixelBlock chooses between
  // heap and mapped memory by it. An empty pixmap with capacity 0 still owns a block.
  if (capacity >= 0)
    FreePixelBlock(pixels, static_cast<size_t>(capacity));
}

namespace {

PixmapRef CreateWith(uint8_t* (*allocate)(size_t), int32_t width, int32_t height, PixelFormat format, int32_t align,
                     int64_t leastBytes = 0)
{
  if (width < 0 || height < 0 || format < FORMAT_I8 || format > FORMAT_RGBA8888 || align < 1 || leastBytes < 0)
    return nullptr;
  // Five RGB888 pixels at align 4 take 15 bytes and get a pitch of 16.
  const auto pitch = AlignedRowBytes(width, BytesPerPixel(format), align);
  auto size = pitch ? BlockBytes(*pitch, height) : std::nullopt;
  if (!pitch || !size)
    return nullptr;
  // Only ever enlarges the block: pitch and height stay, so the extra room lies behind the last
  // row.
  size = std::max(*size, leastBytes);
  auto* block = allocate(static_cast<size_t>(*size));
  if (!block)
    return nullptr;
  auto pixmap = std::make_shared<Pixmap>();
  pixmap->pixels = block;
  pixmap->width = width;
  pixmap->height = height;
  pixmap->pitch = *pitch;
  pixmap->format = format;
  pixmap->capacity = *size;
  return pixmap;
}

} // namespace

PixmapRef Pixmap::Create(int32_t width, int32_t height, PixelFormat format, int32_t align)
{
  return CreateWith(AllocatePixelBlock, width, height, format, align);
}

PixmapRef Pixmap::CreateZeroed(int32_t width, int32_t height, PixelFormat format, int32_t align)
{
  return CreateWith(AllocateZeroedBlock, width, height, format, align);
}

PixmapRef Pixmap::CreateUncleared(int32_t width, int32_t height, PixelFormat format, int32_t align)
{
  return CreateWith(AllocateUnclearedBlock, width, height, format, align);
}

PixmapRef Pixmap::CreateWithRoom(int32_t width, int32_t height, PixelFormat format, int64_t bytes)
{
  return CreateWith(AllocateUnclearedBlock, width, height, format, 4, bytes);
}

PixmapRef Pixmap::CreateStatic(uint8_t* pixels, int32_t width, int32_t height, int64_t pitch, PixelFormat format)
{
  auto pixmap = std::make_shared<Pixmap>();
  pixmap->pixels = pixels;
  pixmap->width = width;
  pixmap->height = height;
  pixmap->pitch = pitch;
  pixmap->format = format;
  pixmap->capacity = -1;
  return pixmap;
}

PixmapRef Pixmap::Window(int32_t x, int32_t y, int32_t w, int32_t h)
{
  // Keeps the parent's pitch, so a step down one row stays in the same parent column. The parent
  // must itself be held by a shared_ptr, or shared_from_this throws.
  auto window = CreateStatic(PixelPtr(x, y), w, h, pitch, format);
  window->_source = shared_from_this();
  return window;
}

PixmapRef Pixmap::Copy() const
{
  return Convert(format);
}

PixmapRef Pixmap::Convert(PixelFormat targetFormat) const
{
  // Paste writes the pixels but not a row's padding, so CreateUncleared's promise to write every
  // byte would not hold here.
  auto result = Create(width, height, targetFormat, 4);
  if (!result)
    throw std::bad_alloc();
  result->Paste(*this, 0, 0);
  return result;
}

void Pixmap::Paste(const Pixmap& source, int32_t x, int32_t y)
{
  if (source.width <= 0)
    return; // rows without pixels: nothing to step through, however many
  for (int32_t i = 0; i < source.height; ++i)
    ConvertRow(source.PixelPtr(0, i), source.format, PixelPtr(x, y + i), format, source.width);
}

namespace {

template <int32_t F>
void ClearRows(Pixmap& pixmap, uint32_t argb)
{
  constexpr int32_t bpp = BytesPerPixel(F);
  uint8_t value[4];
  // The colour is encoded once and then copied. In I8, opaque red becomes 255 / 3 = 85.
  StoreArgb<F>(value, argb);
  for (int32_t y = 0; y < pixmap.height; ++y) {
    uint8_t* p = pixmap.PixelPtr(0, y);
    for (int32_t x = 0; x < pixmap.width; ++x, p += bpp)
      std::memcpy(p, value, bpp);
  }
}

} // namespace

uint32_t Pixmap::ReadPixel(int32_t x, int32_t y) const
{
  const uint8_t* p = PixelPtr(x, y);
  return WithFormat(format, [p](auto f) { return LoadArgb<f()>(p); });
}

void Pixmap::WritePixel(int32_t x, int32_t y, uint32_t argb)
{
  uint8_t* p = PixelPtr(x, y);
  WithFormat(format, [p, argb](auto f) { StoreArgb<f()>(p, argb); });
}

void Pixmap::ClearPixels(uint32_t argb)
{
  if (width <= 0)
    return;
  // Value 0 is all zero bytes in each of the six layouts. Clearing by RowBytes rather than pitch
  // spares the parent's pixels beside a window.
  if (argb == 0) {
    for (int32_t y = 0; y < height; ++y)
      std::memset(PixelPtr(0, y), 0, static_cast<size_t>(RowBytes()));
    return;
  }
  WithFormat(format, [this, argb](auto f) { ClearRows<f()>(*this, argb); });
}
