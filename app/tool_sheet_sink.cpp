#include "app/writers.h"

#include "app/preview.h"
#include "image/png_writer.h"

namespace {

// A frame's file name without ".png": its name made safe to be one file in
// the output directory (no directories, not hidden, without the ".png" a
// name from an atlas often has already). Numbered names pass unchanged.
std::string FileNameOf(std::string name)
{
  if (name.size() >= 4 && (name.compare(name.size() - 4, 4, ".png") == 0 || name.compare(name.size() - 4, 4, ".PNG") == 0))
    name.resize(name.size() - 4);
  for (char& c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '_';
  return name.empty() || name[0] == '.' ? "_" + name : name;
}

} // namespace

bool WriteSplitFiles(SheetFiles& files, const FramePlan& plan, const std::vector<Sprite>& sprites,
                     const PngWriteSettings& png)
{
  bool written = true;
  for (const PlannedFrame& frame : plan.frames) {
    const Pixmap& pixels = *sprites[frame.sprite].pixels;
    written &=
        files.Write(FileNameOf(frame.name) + ".png", [&](IoStream& s) { return WritePng(pixels, s, png); }, true);
  }
  return written;
}

bool WriteResultPng(SheetFiles& files, const std::string& name, const Pixmap& result, const PngWriteSettings& png)
{
  return files.Write(name, [&](IoStream& s) { return WritePng(result, s, png); });
}

bool WriteAtlasFiles(SheetFiles& files, const std::string& pageName, const Atlas& atlas,
                     const std::vector<const AtlasFormat*>& formats)
{
  bool written = true;
  for (const AtlasFormat* format : formats)
    written &= files.Write(pageName + format->ending, BytesWriter(format->write(atlas)));
  return written;
}

bool WritePreview(SheetFiles& files, const std::string& base, PixmapRef sheet, const FramePlan& plan,
                  const std::vector<Sprite>& sprites, int32_t scale, int64_t limit, int64_t sheetPixels)
{
  if (sheet->format != FORMAT_RGBA8888)
    sheet = sheet->Convert(FORMAT_RGBA8888);
  std::vector<PixelRect> rects;
  rects.reserve(plan.frames.size());
  for (const PlannedFrame& frame : plan.frames)
    rects.push_back(sprites[frame.sprite].SheetRect());
  const int32_t chosen = PreviewScale(scale, sheet->width, sheet->height, rects, limit);
  const PixmapRef preview = DrawPreview(std::move(sheet), rects, chosen);
  PngWriteSettings png;
  png.sheetPixels = sheetPixels;
  return files.Write(
      base + "_preview.png", [&](IoStream& s) { return WritePng(*preview, s, png); }, true);
}

int64_t SheetPngPixels(const Layout& layout, const std::vector<Sprite>& sprites, bool split, int64_t previewPixels)
{
  int64_t pixels = previewPixels;
  for (const PageSize& page : layout.pages)
    pixels += int64_t{page.width} * page.height;
  if (split)
    for (const Sprite& sprite : sprites)
      pixels += int64_t{sprite.w} * sprite.h;
  return pixels;
}
