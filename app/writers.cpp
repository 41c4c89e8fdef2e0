#include "app/writers.h"

#include "app/compose.h"
#include "app/preview.h"
#include "image/png_writer.h"

namespace {

// A sprite's file name without ".png": an atlas's frame name made safe to be
// one file in the output directory (no directories, not hidden, without
// the ".png" it often has already), else the sheet's name and number.
std::string SplitName(const std::string& base, size_t index, const Timg& sprite)
{
  if (sprite.name.empty())
    return FrameName(base, index);
  std::string name = sprite.name;
  if (name.size() >= 4 && (name.compare(name.size() - 4, 4, ".png") == 0 || name.compare(name.size() - 4, 4, ".PNG") == 0))
    name.resize(name.size() - 4);
  for (char& c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '_';
  return name.empty() || name[0] == '.' ? "_" + name : name;
}

} // namespace

bool WriteSplitFiles(OutputFiles& files, const std::string& base, const std::vector<Timg>& sprites, uint32_t colour,
                     bool transparent, const PngWriteSettings& png)
{
  bool written = true;
  for (size_t i = 0; i < sprites.size(); ++i) {
    PixmapRef pixels = sprites[i].p;
    if (transparent) {
      pixels = pixels->Copy();
      MakeTransparent(colour, *pixels);
    }
    written &= files.Write(SplitName(base, i, sprites[i]) + ".png", [&](TStream& s) { return WritePng(*pixels, s, png); });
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

bool WritePreview(OutputFiles& files, const std::string& base, PixmapRef sheet, const std::vector<Timg>& sprites,
                  uint32_t colour)
{
  PixmapRef preview = sheet->format == FORMAT_RGBA8888 ? sheet : sheet->Convert(FORMAT_RGBA8888);
  std::vector<PixelRect> rects;
  rects.reserve(sprites.size());
  for (const Timg& t : sprites)
    rects.push_back(t.SheetRect());
  DrawPreview(*preview, rects, ContrastingColour(colour));
  return files.Write(base + "_preview.png", [&](TStream& s) { return WritePng(*preview, s, PngWriteSettings{}); });
}
