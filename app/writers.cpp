#include "app/writers.h"

#include <cstdio>

#include "app/compose.h"
#include "app/preview.h"
#include "image/png_writer.h"

std::string FrameName(const std::string& base, size_t index)
{
  char digits[24];
  std::snprintf(digits, sizeof digits, "_%04zu", index);
  return base + digits;
}

void WriteSplitFiles(OutputFiles& files, const std::string& base, const std::vector<Timg>& sprites, uint32_t colour,
                     bool transparent, const PngWriteSettings& png)
{
  for (size_t i = 0; i < sprites.size(); ++i) {
    PixmapRef pixels = sprites[i].p;
    if (transparent) {
      pixels = pixels->Copy();
      MakeTransparent(colour, *pixels);
    }
    files.Write(FrameName(base, i) + ".png", [&](TStream& s) { return WritePng(*pixels, s, png); });
  }
}

bool WriteResultPng(OutputFiles& files, const std::string& name, const TPixmap& result, const PngWriteSettings& png)
{
  return files.Write(name, [&](TStream& s) { return WritePng(result, s, png); });
}

Atlas DescribeAtlas(const AtlasSource& source, const Layout& layout, int32_t page, const std::vector<Timg>& sprites)
{
  const PageSize size = layout.pages[static_cast<size_t>(page)];
  Atlas atlas{{}, source.base, source.image, size.width, size.height, source.sheet, source.sheetWidth,
              source.sheetHeight};
  for (size_t i = 0; i < sprites.size(); ++i)
    if (layout.page[i] == page)
      atlas.frames.push_back({FrameName(source.base, i), layout.frames[i], sprites[i].SheetRect(), sprites[i].cell});
  return atlas;
}

std::string PageName(const std::string& base, int32_t page)
{
  return base + "_result" + (page == 0 ? "" : "_" + std::to_string(page));
}

void WriteAtlasFiles(OutputFiles& files, const std::string& pageName, const Atlas& atlas,
                     const std::vector<const AtlasFormat*>& formats)
{
  for (const AtlasFormat* format : formats)
    files.Write(pageName + format->ending, BytesWriter(format->write(atlas)));
}

void WritePreview(OutputFiles& files, const std::string& base, PixmapRef sheet, const std::vector<Timg>& sprites,
                  uint32_t colour)
{
  PixmapRef preview = sheet->format == FORMAT_RGBA8888 ? sheet : sheet->Convert(FORMAT_RGBA8888);
  std::vector<PixelRect> rects;
  rects.reserve(sprites.size());
  for (const Timg& t : sprites)
    rects.push_back(t.SheetRect());
  DrawPreview(*preview, rects, ContrastingColour(colour));
  files.Write(base + "_preview.png", [&](TStream& s) { return WritePng(*preview, s, PngWriteSettings{}); });
}
