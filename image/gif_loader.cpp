// GIF files through giflib: the first image, placed on the logical screen
// where the file puts it. Screen pixels the image does not cover, and pixels
// of the transparent index named by a graphic control extension before it,
// are fully transparent (0x00000000). Later images of an animation are not
// read.
//
// giflib reports errors by return codes and never prints; it reads through
// ReadFromMemory, which takes from bytes already in memory and cannot throw.
// Of its errors, only a failed allocation is ours to report (std::bad_alloc);
// every other one means the file cannot be decoded.

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "image/image_size.h"
#include "image/pixmap_loader.h"
#include "image/stream_bytes.h"

namespace {

constexpr int32_t GIF_SIGNATURE_BYTES = 6;

struct MemorySource {
  const std::string& bytes;
  size_t pos = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count) noexcept
{
  auto* source = static_cast<MemorySource*>(gif->UserData);
  const size_t available = std::min(static_cast<size_t>(std::max(count, 0)), source->bytes.size() - source->pos);
  std::memcpy(buffer, source->bytes.data() + source->pos, available);
  source->pos += available;
  return static_cast<int>(available);
}

// giflib's error for an allocation that failed raises std::bad_alloc.
void RaiseLackOfMemory(int error)
{
  if (error == D_GIF_ERR_NOT_ENOUGH_MEM)
    throw std::bad_alloc();
}

// Whether a giflib call on gif that gave result succeeded.
bool Succeeded(const GifFileType* gif, int result)
{
  if (result != GIF_ERROR)
    return true;
  RaiseLackOfMemory(gif->Error);
  return false;
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifRef = std::unique_ptr<GifFileType, GifCloser>;

// Interlaced images store rows 0, 8, 16 ..., then 4, 12 ..., then 2, 6 ...,
// then the odd rows.
std::vector<int32_t> StoredRowOrder(int32_t height, bool interlaced)
{
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(height));
  if (!interlaced) {
    for (int32_t y = 0; y < height; ++y)
      order.push_back(y);
    return order;
  }
  constexpr int32_t starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int32_t y = starts[pass]; y < height; y += steps[pass])
      order.push_back(y);
  return order;
}

// The transparent index of a graphic control extension, or -1; skips every
// other extension.
bool ReadExtension(GifFileType* gif, int& transparent)
{
  int code = 0;
  GifByteType* block = nullptr;
  if (!Succeeded(gif, DGifGetExtension(gif, &code, &block)))
    return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block) {
    GraphicsControlBlock control;
    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
      transparent = control.TransparentColor;
  }
  while (block)
    if (!Succeeded(gif, DGifGetExtensionNext(gif, &block)))
      return false;
  return true;
}

// The first image's rows onto a transparent screen.
PixmapRef ReadFirstImage(GifFileType* gif, int transparent)
{
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map || frame.Width < 1 || frame.Height < 1 || frame.Left < 0 || frame.Top < 0)
    return nullptr;
  // A screen of 0 pixels would hide the image: the image is the screen then.
  const int32_t width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
  const int32_t height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
  RefuseHugeImage(width, height);

  std::array<uint32_t, 256> colours{}; // indices past the map: transparent
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
    colours[static_cast<size_t>(i)] = MakeArgb(255, map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
  if (transparent >= 0 && transparent < 256)
    colours[static_cast<size_t>(transparent)] = 0;

  PixmapRef pixmap = AllocatedPixels(Pixmap::CreateZeroed(width, height, FORMAT_RGBA8888, 4));
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  // The part of each row that lies on the screen.
  const int32_t visible = std::clamp(width - frame.Left, 0, frame.Width);
  for (int32_t row : StoredRowOrder(frame.Height, frame.Interlace)) {
    if (!Succeeded(gif, DGifGetLine(gif, line.data(), frame.Width)))
      return nullptr;
    const int32_t y = frame.Top + row;
    if (y >= height)
      continue;
    uint8_t* target = pixmap->PixelPtr(frame.Left, y);
    for (int32_t x = 0; x < visible; ++x, target += 4)
      StoreArgb<FORMAT_RGBA8888>(target, colours[line[static_cast<size_t>(x)]]);
  }
  return pixmap;
}

} // namespace

PixmapRef PixmapLoaderGIF::LoadPixmap(const std::shared_ptr<IoStream>& stream)
{
  char signature[GIF_SIGNATURE_BYTES];
  stream->ReadBytes(signature, GIF_SIGNATURE_BYTES);
  const std::string_view sig(signature, GIF_SIGNATURE_BYTES);
  if (sig != "GIF87a" && sig != "GIF89a")
    return nullptr;
  std::optional<std::string> rest = ReadRemainingBytes(*stream);
  if (!rest)
    return nullptr;
  const std::string bytes = std::string(sig) + *rest;
  MemorySource source{bytes};
  int error = 0;
  const GifRef gif(DGifOpen(&source, ReadFromMemory, &error));
  if (!gif) {
    RaiseLackOfMemory(error);
    return nullptr;
  }
  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (!Succeeded(gif.get(), DGifGetRecordType(gif.get(), &record)))
      return nullptr;
    switch (record) {
    case IMAGE_DESC_RECORD_TYPE:
      if (!Succeeded(gif.get(), DGifGetImageDesc(gif.get())))
        return nullptr;
      return ReadFirstImage(gif.get(), transparent);
    case EXTENSION_RECORD_TYPE:
      if (!ReadExtension(gif.get(), transparent))
        return nullptr;
      break;
    default:
      return nullptr; // the trailer, or anything else, before any image
    }
  }
}
