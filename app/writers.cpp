#include "app/writers.h"

#include <cstdio>

#include "app/compose.h"
#include "image/png_writer.h"

std::string FrameName(const std::string& base, size_t index)
{
  char digits[24];
  std::snprintf(digits, sizeof digits, "_%04zu", index);
  return base + digits;
}

void WriteSplitFiles(OutputFiles& files, const std::string& base, const std::vector<Timg>& sprites, uint32_t colour,
                     bool transparent)
{
  for (size_t i = 0; i < sprites.size(); ++i) {
    PixmapRef pixels = sprites[i].p;
    if (transparent) {
      pixels = pixels->Copy();
      MakeTransparent(colour, *pixels);
    }
    files.Write(FrameName(base, i) + ".png", [&](TStream& s) { return WritePng(*pixels, s, RESULT_LEVEL); });
  }
}

bool WriteResultPng(OutputFiles& files, const std::string& name, const TPixmap& result)
{
  return files.Write(name, [&](TStream& s) { return WritePng(result, s, RESULT_LEVEL); });
}

Atlas DescribeAtlas(const AtlasSource& source, const Layout& layout, const std::vector<Timg>& sprites)
{
  Atlas atlas{{}, source.image, layout.width, layout.height, source.sheet, source.sheetWidth, source.sheetHeight};
  atlas.frames.reserve(sprites.size());
  for (size_t i = 0; i < sprites.size(); ++i)
    atlas.frames.push_back({FrameName(source.base, i), layout.frames[i], sprites[i].SheetRect(), sprites[i].cell});
  return atlas;
}

void WriteAtlasJson(OutputFiles& files, const std::string& base, const Atlas& atlas)
{
  const std::string json = AtlasJsonHash(atlas);
  files.Write(base + "_result.json", BytesWriter(json));
}
