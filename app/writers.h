#pragma once
// The writers of one sheet's files: the result image, each sprite on its
// own, and the atlas. Each takes the same layout and sprites.

#include <cstdint>
#include <string>
#include <vector>

#include "app/atlas.h"
#include "app/layout.h"
#include "app/sheet_files.h"
#include "app/sprite.h"
#include "image/png_writer.h"

// "hero_0007": the name of sprite number index of the sheet "hero".
std::string FrameName(const std::string& base, size_t index);

// NAME_0000.png, NAME_0001.png ... in cut order, background pixels made
// transparent when asked.
void WriteSplitFiles(OutputFiles& files, const std::string& base, const std::vector<Timg>& sprites, uint32_t colour,
                     bool transparent, const PngWriteSettings& png);

// The result image as PNG; false when it could not be written.
bool WriteResultPng(OutputFiles& files, const std::string& name, const TPixmap& result, const PngWriteSettings& png);

// What the atlas says of a result: frame names, rectangles and the sheet.
struct AtlasSource {
  std::string base;      // frames are named after it
  std::string image;     // the result's file name
  std::string sheet;     // the sheet's file name
  int32_t sheetWidth = 0;
  int32_t sheetHeight = 0;
};
// The atlas of one page of the layout: its frames, named by their sprites'
// numbers.
Atlas DescribeAtlas(const AtlasSource& source, const Layout& layout, int32_t page, const std::vector<Timg>& sprites);

// "hero_result" for the first page, "hero_result_1", ... for further ones:
// the page's image and atlas files are this name with their endings.
std::string PageName(const std::string& base, int32_t page);

// PAGE.json and the files of the other formats asked for.
void WriteAtlasFiles(OutputFiles& files, const std::string& pageName, const Atlas& atlas,
                     const std::vector<const AtlasFormat*>& formats);

// NAME_preview.png: the sheet with every sprite's box outlined and numbered.
void WritePreview(OutputFiles& files, const std::string& base, PixmapRef sheet, const std::vector<Timg>& sprites,
                  uint32_t colour);
