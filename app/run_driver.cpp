#include "app/run_driver.h"

#include <filesystem>

#include "app/background.h"
#include "app/compose.h"
#include "app/cut.h"
#include "app/grid_cut.h"
#include "app/layout.h"
#include "app/options.h"
#include "app/sheet_files.h"
#include "app/writers.h"
#include "console/dialogue.h"
#include "console/path_names.h"
#include "console/standard_error.h"
#include "console/text_ops.h"
#include "image/image_reader.h"
#include "image/image_size.h"

namespace {

// "sx: 3, sy: 0, ex: 9, ey: 12": a sprite's box, inclusive, in the
// coordinates of what was left of the sheet when it was cut (a grid cell's
// in the sheet's own).
String SpriteLine(const PixelRect& box)
{
  return u"sx: " + IntToText(box.x) + u", sy: " + IntToText(box.y) + u", ex: " + IntToText(box.x + box.w - 1) +
         u", ey: " + IntToText(box.y + box.h - 1);
}

uint32_t ChooseBackground(const Options& options, const TPixmap& image)
{
  if (options.background.rule != BackgroundChoice::Rule::Ask)
    return FindBackground(options.background, image);
  PrintLine(u"Gib die Hintergrundfarbe ein, Standard (leere Eingabe) ist = \"255,0,255\"");
  return BackgroundColour(AskLine(u"|> "));
}

// A background found on the border that is fully transparent stands for
// every fully transparent pixel: exported sheets mix transparent pixels of
// different colours.
CutOptions CutOptionsFor(const Options& options, uint32_t colour)
{
  CutOptions cut = options.cut;
  if (options.background.rule == BackgroundChoice::Rule::Border && colour >> 24 == 0)
    cut.alphaThreshold = std::max(cut.alphaThreshold, 0);
  return cut;
}

// The stages for one image after it is announced.
void CutOneSheet(const std::string& path, PixmapRef image, const Options& options, OutputFiles& files)
{
  const uint32_t colour = ChooseBackground(options, *image);
  const int32_t sheetWidth = image->width, sheetHeight = image->height;

  std::vector<Timg> sprites;
  const SpriteSink keep = [&](Timg sprite, const PixelRect& box) {
    PrintLine(SpriteLine(box));
    sprites.push_back(std::move(sprite));
  };
  if (options.grid.cellWidth > 0) {
    const int64_t dropped = CutGrid(colour, image, options.grid, CutOptionsFor(options, colour), keep);
    image.reset();
    if (dropped > 0)
      ReportLine(Quoted(FileNamePart(path)) + ": " + std::to_string(dropped) +
                 (dropped == 1 ? " cell reaches" : " cells reach") + " past the sheet's edge; dropped");
  } else {
    CutSprites(colour, std::move(image), CutOptionsFor(options, colour), keep);
  }
  if (sprites.empty()) {
    ReportLine(Quoted(FileNamePart(path)) + ": no sprites; nothing written");
    return;
  }

  const Layout layout = LayOutStrip(SizesOf(sprites), {options.pad});
  const std::string base = BaseNamePart(path);
  if (options.split)
    WriteSplitFiles(files, base, sprites, colour, options.transparent);

  PixmapRef result = ComposeResult(layout, sprites, colour);
  if (options.transparent)
    MakeTransparent(colour, *result);
  const std::string resultName = base + "_result.png";
  if (!WriteResultPng(files, resultName, *result))
    return;
  result.reset();

  if (options.json)
    WriteAtlasJson(files, base,
                   DescribeAtlas({base, resultName, FileNamePart(path), sheetWidth, sheetHeight}, layout, sprites));
}

} // namespace

int RunDriver(const std::vector<std::string>& files, const Options& options)
{
  std::string prefix;
  if (options.outDir) {
    std::error_code error;
    std::filesystem::create_directories(*options.outDir, error);
    if (!std::filesystem::is_directory(*options.outDir)) {
      ReportLine("cannot make the directory " + Quoted(*options.outDir) + ": " + error.message());
      return 1;
    }
    prefix = *options.outDir + "/";
  }

  OutputFiles output(prefix);
  int status = 0;
  int32_t imageNumber = 0;
  for (const std::string& path : files) {
    PixmapRef image;
    try {
      image = ReadImageFile(path);
    } catch (const TImageTooLarge& refusal) {
      ReportLine(Quoted(FileNamePart(path)) + ": " + refusal.what() + "; skipped");
      status = 1;
      continue;
    }
    if (!image)
      continue;
    ++imageNumber;
    PrintLine(u"Bild \"" + ShownName(FileNamePart(path)) + u"\" (" + IntToText(imageNumber) + u")");
    CutOneSheet(path, std::move(image), options, output);
  }
  return output.failed() ? 1 : status;
}
