#include "app/run_driver.h"

#include <algorithm>
#include <filesystem>

#include "app/atlas.h"
#include "app/background.h"
#include "app/compose.h"
#include "app/cut.h"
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
// coordinates of what was left of the sheet when it was cut.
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

// The formats asked for, in the table's order, each once.
std::vector<const AtlasFormat*> AtlasFormatsOf(const Options& options)
{
  std::vector<const AtlasFormat*> formats;
  for (const AtlasFormat& f : AtlasFormats())
    if (std::find(options.formats.begin(), options.formats.end(), f.name) != options.formats.end() ||
        (options.json && std::string(f.name) == "json-hash"))
      formats.push_back(&f);
  return formats;
}

// The stages for one image after it is announced; 1 when the sheet's
// sprites do not fit its pages, else 0.
int CutOneSheet(const std::string& path, PixmapRef image, const Options& options, OutputFiles& files)
{
  const uint32_t colour = ChooseBackground(options, *image);
  const int32_t sheetWidth = image->width, sheetHeight = image->height;
  // The cut erases the sheet: the preview needs a copy of it.
  PixmapRef sheet = options.preview ? image->Convert(FORMAT_RGBA8888) : PixmapRef();

  std::vector<Timg> sprites;
  CutSprites(colour, std::move(image), CutOptionsFor(options, colour), [&](Timg sprite, const PixelRect& viewBox) {
    PrintLine(SpriteLine(viewBox));
    sprites.push_back(std::move(sprite));
  });
  if (sprites.empty()) {
    ReportLine(Quoted(FileNamePart(path)) + ": no sprites; nothing written");
    return 0;
  }

  LayoutOptions layoutOptions = options.layout;
  layoutOptions.gap = options.pad;
  Layout layout;
  try {
    layout = LayOut(SizesOf(sprites), layoutOptions);
  } catch (const LayoutTooSmall& error) {
    ReportLine(Quoted(FileNamePart(path)) + ": " + error.what() + "; nothing written");
    return 1;
  }
  const std::string base = BaseNamePart(path);
  if (options.split)
    WriteSplitFiles(files, base, sprites, colour, options.transparent);
  if (sheet)
    WritePreview(files, base, std::move(sheet), sprites, colour);

  const std::vector<const AtlasFormat*> formats = AtlasFormatsOf(options);
  for (int32_t page = 0; page < static_cast<int32_t>(layout.pages.size()); ++page) {
    PixmapRef result = ComposeResult(layout, page, sprites, colour);
    if (options.transparent)
      MakeTransparent(colour, *result);
    const std::string pageName = PageName(base, page);
    if (!WriteResultPng(files, pageName + ".png", *result))
      continue;
    result.reset();
    WriteAtlasFiles(files, pageName,
                    DescribeAtlas({base, pageName + ".png", FileNamePart(path), sheetWidth, sheetHeight}, layout,
                                  page, sprites),
                    formats);
  }
  return 0;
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
    status = std::max(status, CutOneSheet(path, std::move(image), options, output));
  }
  return output.failed() ? 1 : status;
}
