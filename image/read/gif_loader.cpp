// GIF files through giflib (an image reaching past the screen decoded by
// image/read/gif_lzw_window.h): the first image, placed on the logical screen
// where the file puts it. Screen pixels the image does not cover, and pixels
// of the transparent index named by a graphic control extension before it,
// are fully transparent (0x00000000). Later images of an animation are
// read only when a reader wants every frame (image/read/animation_frames.h): each
// is drawn over what the ones before left, as their disposal says, and the
// screen after each is one frame of the sheet.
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
#include <tuple>
#include <utility>
#include <vector>

#include "image/read/animation_frames.h"
#include "image/read/gif_lzw_window.h"
#include "image/image_size.h"
#include "image/read/pixmap_loader.h"
#include "image/shared_budget.h"
#include "image/read/stream_bytes.h"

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

// What a graphic control extension says of the image after it.
struct FrameControl {
  int transparent = -1;                // index, or -1
  int disposal = DISPOSAL_UNSPECIFIED; // what becomes of the image's rectangle after it
  int delay = 0;                       // in hundredths of a second
};

// Reads a graphic control extension into control; skips every other
// extension.
bool ReadExtension(GifFileType* gif, FrameControl& control)
{
  int code = 0;
  GifByteType* block = nullptr;
  if (!Succeeded(gif, DGifGetExtension(gif, &code, &block)))
    return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block) {
    GraphicsControlBlock read;
    if (DGifExtensionToGCB(block[0], block + 1, &read) == GIF_OK)
      control = {read.TransparentColor, read.DisposalMode, read.DelayTime};
  }
  while (block)
    if (!Succeeded(gif, DGifGetExtensionNext(gif, &block)))
      return false;
  return true;
}

// Calls image(control) for each image, once its descriptor is read, with
// the graphic control that came before it; image reads (or skips) its data
// and gives false to stop. False when a record cannot be read or image
// stopped; true at the trailer.
template <typename OnImage>
bool ForEachImage(GifFileType* gif, OnImage&& image)
{
  FrameControl control;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (!Succeeded(gif, DGifGetRecordType(gif, &record)))
      return false;
    switch (record) {
    case IMAGE_DESC_RECORD_TYPE:
      if (!Succeeded(gif, DGifGetImageDesc(gif)) || !image(control))
        return false;
      control = {};
      break;
    case EXTENSION_RECORD_TYPE:
      if (!ReadExtension(gif, control))
        return false;
      break;
    case TERMINATE_RECORD_TYPE: return true;
    default: return false;
    }
  }
}

// Whether the image just described can be drawn: it has colours and lies
// right and below the screen's corner.
bool Drawable(const GifFileType* gif)
{
  const GifImageDesc& frame = gif->Image;
  return (frame.ColorMap || gif->SColorMap) && frame.Width >= 1 && frame.Height >= 1 && frame.Left >= 0 &&
         frame.Top >= 0;
}

// The logical screen's sides, given the first image. A screen of 0 pixels
// would hide the image: the image is the screen then.
std::pair<int32_t, int32_t> ScreenSize(const GifFileType* gif)
{
  const GifImageDesc& frame = gif->Image;
  return {gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width,
          gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height};
}

// Draws the image just described onto canvas, the screen: pixels of the
// transparent index leave the canvas as it is, indices past the colour map
// are transparent, and what lies past the screen is cut off. giflib decodes
// an image that lies on the screen; one that reaches past it is decoded by
// DecodeGifWindow, which spends nothing on the pixels cut off.
bool DrawImage(GifFileType* gif, int transparent, Pixmap& canvas)
{
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  std::array<uint32_t, 256> colours{};
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
    colours[static_cast<size_t>(i)] = MakeArgb(255, map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);

  // The part of the image that lies on the screen.
  const int32_t columns = std::clamp(canvas.width - frame.Left, 0, frame.Width);
  const int32_t rows = std::clamp(canvas.height - frame.Top, 0, frame.Height);
  const auto drawRow = [&](int32_t row, const GifPixelType* line) {
    uint8_t* target = canvas.PixelPtr(frame.Left, frame.Top + row);
    for (int32_t x = 0; x < columns; ++x, target += 4)
      if (line[x] != transparent)
        StoreArgb<FORMAT_RGBA8888>(target, colours[line[x]]);
  };
  if (columns < frame.Width || rows < frame.Height)
    return DecodeGifWindow(gif, {frame.Width, frame.Height, frame.Interlace, columns, rows}, drawRow);
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  for (int32_t row : StoredRowOrder(frame.Height, frame.Interlace)) {
    if (!Succeeded(gif, DGifGetLine(gif, line.data(), frame.Width)))
      return false;
    drawRow(row, line.data());
  }
  return true;
}

// The first image's rows onto a transparent screen.
PixmapRef ReadFirstImage(GifFileType* gif, int transparent)
{
  if (!Drawable(gif))
    return nullptr;
  const auto [width, height] = ScreenSize(gif);
  RefuseHugeImage(width, height);
  PixmapRef pixmap = AllocatedPixels(Pixmap::CreateZeroed(width, height, FORMAT_RGBA8888, 4));
  return DrawImage(gif, transparent, *pixmap) ? pixmap : nullptr;
}

GifRef OpenGif(MemorySource& source)
{
  int error = 0;
  GifRef gif(DGifOpen(&source, ReadFromMemory, &error));
  if (!gif)
    RaiseLackOfMemory(error);
  return gif;
}

// The controls of the images that are whole in the file and can be drawn,
// up to the first that is not; their data is skipped, not decoded.
std::vector<FrameControl> SurveyImages(GifFileType* gif)
{
  std::vector<FrameControl> controls;
  ForEachImage(gif, [&](const FrameControl& control) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (!Drawable(gif) || !Succeeded(gif, DGifGetCode(gif, &codeSize, &block)))
      return false;
    while (block)
      if (!Succeeded(gif, DGifGetCodeNext(gif, &block)))
        return false;
    controls.push_back(control);
    return true;
  });
  return controls;
}

// Clears the rectangle of the image just drawn, as far as it lies on canvas.
void ClearImageRect(const GifImageDesc& frame, Pixmap& canvas)
{
  const int32_t right = std::min(canvas.width, frame.Left + frame.Width);
  const int32_t bottom = std::min(canvas.height, frame.Top + frame.Height);
  for (int32_t y = frame.Top; y < bottom && frame.Left < right; ++y)
    std::memset(canvas.PixelPtr(frame.Left, y), 0, static_cast<size_t>(right - frame.Left) * 4);
}

// The part of the image's rectangle that lies on canvas: left, top, and
// the width and height, 0 when none does.
std::tuple<int32_t, int32_t, int32_t, int32_t> RectOnCanvas(const GifImageDesc& frame, const Pixmap& canvas)
{
  const int32_t right = std::min(canvas.width, frame.Left + frame.Width);
  const int32_t bottom = std::min(canvas.height, frame.Top + frame.Height);
  return {frame.Left, frame.Top, std::max(right - frame.Left, 0), std::max(bottom - frame.Top, 0)};
}

// Keeps the pixels of the image's rectangle on canvas in saved, row by row.
void SaveImageRect(const GifImageDesc& frame, const Pixmap& canvas, std::vector<uint8_t>& saved)
{
  const auto [left, top, w, h] = RectOnCanvas(frame, canvas);
  saved.clear();
  for (int32_t y = top; y < top + h; ++y)
    saved.insert(saved.end(), canvas.PixelPtr(left, y), canvas.PixelPtr(left + w, y));
}

// Puts back what SaveImageRect kept.
void RestoreImageRect(const GifImageDesc& frame, const std::vector<uint8_t>& saved, Pixmap& canvas)
{
  const auto [left, top, w, h] = RectOnCanvas(frame, canvas);
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  for (int32_t y = 0; y < h && rowBytes > 0; ++y)
    std::memcpy(canvas.PixelPtr(left, top + y), saved.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
}

// Every frame of an animation composited on the screen as a viewer shows
// it, laid left to right, with the frames' width and durations put in
// frames; nullptr for
// a file of fewer than two frames. Frames past one that cannot be decoded
// are left out.
PixmapRef ReadAllFrames(const std::string& bytes, AnimationFrames& frames)
{
  MemorySource surveyed{bytes};
  const GifRef survey = OpenGif(surveyed);
  if (!survey)
    return nullptr;
  const std::vector<FrameControl> controls = SurveyImages(survey.get());
  if (controls.size() < 2)
    return nullptr;

  MemorySource source{bytes};
  const GifRef gif = OpenGif(source);
  if (!gif)
    return nullptr;
  const auto count = static_cast<int32_t>(controls.size());
  int32_t width = 0, height = 0;
  PixmapRef sheet, canvas;
  std::vector<uint8_t> saved;
  int32_t drawn = 0;
  ForEachImage(gif.get(), [&](const FrameControl& control) {
    if (!canvas) {
      std::tie(width, height) = ScreenSize(gif.get());
      RefuseHugeSheet(count, width, height);
      // The screen, and a copy of it for frames disposed to the previous one.
      ClaimDecodeMemory((int64_t{count} + 2) * width * height * 4);
      sheet = AllocatedPixels(Pixmap::CreateZeroed(count * width, height, FORMAT_RGBA8888, 4));
      canvas = AllocatedPixels(Pixmap::CreateZeroed(width, height, FORMAT_RGBA8888, 4));
    }
    // Drawing changes the image's rectangle alone: that is all a frame
    // disposed to the previous one has to keep.
    if (control.disposal == DISPOSE_PREVIOUS)
      SaveImageRect(gif->Image, *canvas, saved);
    if (!DrawImage(gif.get(), control.transparent, *canvas))
      return false;
    CopyFrameToSheet(canvas->pixels, canvas->pitch, width, height, *sheet, drawn * width);
    if (control.disposal == DISPOSE_BACKGROUND)
      ClearImageRect(gif->Image, *canvas);
    else if (control.disposal == DISPOSE_PREVIOUS)
      RestoreImageRect(gif->Image, saved, *canvas);
    return ++drawn < count;
  });
  if (drawn < 2)
    return nullptr;
  frames.frameWidth = width;
  frames.durationsMs.clear();
  for (int32_t i = 0; i < drawn; ++i)
    frames.durationsMs.push_back(controls[static_cast<size_t>(i)].delay * 10);
  return drawn == count ? sheet : sheet->Window(0, 0, drawn * width, height)->Copy();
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
  if (wantedFrames)
    if (PixmapRef sheet = ReadAllFrames(bytes, *wantedFrames))
      return sheet;
  MemorySource source{bytes};
  const GifRef gif = OpenGif(source);
  if (!gif)
    return nullptr;
  PixmapRef first;
  ForEachImage(gif.get(), [&](const FrameControl& control) {
    first = ReadFirstImage(gif.get(), control.transparent);
    return false;
  });
  return first;
}
