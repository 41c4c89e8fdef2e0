#include "app/writers.h"

#include "app/compose.h"
#include "app/preview.h"
#include "image/png_writer.h"

bool WriteSplitFiles(OutputFiles& files, const FramePlan& plan, const std::vector<Timg>& sprites, uint32_t colour,
                     bool transparent, const PngWriteSettings& png)
{
  bool written = true;
  for (const PlannedFrame& frame : plan.frames) {
    PixmapRef pixels = sprites[frame.sprite].p;
    if (transparent) {
      pixels = pixels->Copy();
      MakeTransparent(colour, *pixels);
    }
    written &= files.Write(frame.name + ".png", [&](TStream& s) { return WritePng(*pixels, s, png); });
  }
  return written;
}

bool WriteResultPng(OutputFiles& files, const std::string& name, const TPixmap& result, const PngWriteSettings& png)
{
  return files.Write(name, [&](TStream& s) { return WritePng(result, s, png); });
}

bool WriteAtlasFiles(OutputFiles& files, const std::string& pageName, const Atlas& atlas,
                     const std::vector<const AtlasFormat*>& formats)
{
  bool written = true;
  for (const AtlasFormat* format : formats)
    written &= files.Write(pageName + format->ending, BytesWriter(format->write(atlas)));
  return written;
}

bool WritePreview(OutputFiles& files, const std::string& base, PixmapRef sheet, const FramePlan& plan,
                  const std::vector<Timg>& sprites, uint32_t colour)
{
  PixmapRef preview = sheet->format == FORMAT_RGBA8888 ? sheet : sheet->Convert(FORMAT_RGBA8888);
  std::vector<PixelRect> rects;
  rects.reserve(plan.frames.size());
  for (const PlannedFrame& frame : plan.frames)
    rects.push_back(sprites[frame.sprite].SheetRect());
  DrawPreview(*preview, rects, ContrastingColour(colour));
  return files.Write(base + "_preview.png", [&](TStream& s) { return WritePng(*preview, s, PngWriteSettings{}); });
}
