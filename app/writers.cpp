/*
 * Turns a sheet's images and atlases into files through SheetFiles, each PNG encoded by a callback
 * that is given the stream to write to. The functions that write a series of files fold the
 * outcomes into one result, false as soon as one of them failed.
 */
#include "app/writers.h"

#include "app/compose.h"
#include "app/preview.h"
#include "image/png_writer.h"

bool WriteSplitFiles(SheetFiles& files, const std::string& base, const std::vector<Timg>& sprites, uint32_t colour,
                     bool transparent, const PngWriteSettings& png)
{
  bool written = true;
  for (size_t i = 0; i < sprites.size(); ++i) {
    PixmapRef pixels = sprites[i].p;
    if (transparent) {
      // MakeTransparent works in place, and pixels still refers to the sprite's own pixmap here;
      // without the copy the caller's sprite would change.
      pixels = pixels->Copy();
      MakeTransparent(colour, *pixels);
    }
    // The &= does not short-circuit: after a failed file the remaining ones are still tried.
    written &=
        files.Write(FrameName(base, i) + ".png", [&](TStream& s) { return WritePng(*pixels, s, png); }, true);
  }
  return written;
}

bool WriteResultPng(SheetFiles& files, const std::string& name, const TPixmap& result, const PngWriteSettings& png)
{
  return files.Write(name, [&](TStream& s) { return WritePng(result, s, png); });
}

bool WriteAtlasFiles(SheetFiles& files, const std::string& pageName, const Atlas& atlas,
                     const std::vector<const AtlasFormat*>& formats)
{
  bool written = true;
  for (const AtlasFormat* format : formats)
    written &= files.Write(pageName + format->ending, BytesWriter(format->write(atlas)));
  return written;
}

bool WritePreview(SheetFiles& files, const std::string& base, PixmapRef sheet, const std::vector<Timg>& sprites,
                  int32_t scale, int64_t limit)
{
  if (sheet->format != FORMAT_RGBA8888)
    sheet = sheet->Convert(FORMAT_RGBA8888);
  std::vector<PixelRect> rects;
  rects.reserve(sprites.size());
  for (const Timg& t : sprites)
    rects.push_back(t.SheetRect());
  // Reads the sheet's width and height, so it has to come before the sheet is moved into
  // DrawPreview.
  const int32_t chosen = PreviewScale(scale, sheet->width, sheet->height, rects, limit);
  const PixmapRef preview = DrawPreview(std::move(sheet), rects, chosen);
  return files.Write(
      base + "_preview.png", [&](TStream& s) { return WritePng(*preview, s, PngWriteSettings{}); }, true);
}
