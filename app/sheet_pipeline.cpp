#include "app/sheet_pipeline.h"

#include <algorithm>
#include <optional>

#include "app/atlas_cut.h"
#include "app/bleed.h"
#include "app/compose.h"
#include "app/content_rule.h"
#include "app/duplicates.h"
#include "app/grid_detect.h"
#include "app/path_names.h"
#include "app/premultiply.h"
#include "app/preview.h"
#include "app/result_limit.h"
#include "app/sheet_file_names.h"
#include "image/png_palette.h"

namespace {

// The widest texture many GPUs take: a wider page is made, with a note.
constexpr int32_t WIDEST_COMMON_TEXTURE = 16384;

// The grid in words a build script can take the options from.
std::string GridWords(const GridOptions& grid)
{
  const auto pair = [](int32_t a, int32_t b, const char* between) {
    return std::to_string(a) + between + std::to_string(b);
  };
  return "grid " + pair(grid.cellWidth, grid.cellHeight, "x") + ", offset " + pair(grid.offsetX, grid.offsetY, ",") +
         ", gap " + pair(grid.gapX, grid.gapY, ",");
}

// --bleed, then --premultiply, on every sprite's pixels (in RGBA8888), and
// the background colour premultiplied too.
void FinishPixels(std::vector<Sprite>& sprites, uint32_t& background, const SheetSettings& settings)
{
  if (!settings.bleed && !settings.premultiply)
    return;
  for (Sprite& sprite : sprites) {
    if (sprite.pixels->format != FORMAT_RGBA8888)
      sprite.pixels = sprite.pixels->Convert(FORMAT_RGBA8888);
    if (settings.bleed)
      BleedTransparent(*sprite.pixels);
    if (settings.premultiply)
      Premultiply(*sprite.pixels);
  }
  if (settings.premultiply)
    background = PremultipliedArgb(background);
}

// With --bleed on a transparent background (and no --premultiply, which
// would make those pixels 0 again) the padding between frames takes the
// colour of the nearest sprite pixel too, so filtering finds no foreign
// colour there either.
bool BleedsPadding(const SheetSettings& settings, uint32_t background)
{
  return settings.bleed && !settings.premultiply && (background >> 24) == 0;
}

// Every colour of rgba (RGBA8888) with alpha 0: what a bled padding can take.
PixmapRef Cleared(const Pixmap& rgba)
{
  PixmapRef clear = rgba.Convert(FORMAT_RGBA8888);
  for (int32_t y = 0; y < clear->height; ++y) {
    uint8_t* p = clear->PixelPtr(0, y);
    for (int32_t x = 0; x < clear->width; ++x, p += 4)
      p[3] = 0;
  }
  return clear;
}

// A palette always refuses a sheet whose pages could hold more colours
// than a palette: its sprites' and the background's together (with a bled
// padding every sprite colour at alpha 0 as well), so that the refusal
// comes before anything is made.
void CheckPaletteColours(const std::vector<Sprite>& sprites, uint32_t background, bool bledPadding)
{
  std::vector<uint32_t> seen = {RgbaWord(background)};
  for (const Sprite& sprite : sprites) {
    const PixmapRef rgba =
        sprite.pixels->format == FORMAT_RGBA8888 ? sprite.pixels : sprite.pixels->Convert(FORMAT_RGBA8888);
    if (!AddColours(*rgba, seen) || (bledPadding && !AddColours(*Cleared(*rgba), seen)))
      throw SheetRefusal("--png palette: the sprites and background have more than " +
                         std::to_string(PNG_PALETTE_COLOURS) + " colours (--png auto writes them as RGBA)");
  }
}

// The pixels of every PNG the sheet makes: its pages, with split its
// sprites, and with a preview about the sheet's own.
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

// The sheet as the cut found it, for the preview. The cut takes an RGBA
// sheet apart in place, so the sink keeps it as it likes; any other format
// is converted into a sheet of its own for the cut, so the decoded image
// itself is kept.
class SheetBeforeCut {
public:
  SheetBeforeCut(bool wanted, const PixmapRef& image, SheetSink& sink)
  {
    if (wanted && image->format == FORMAT_RGBA8888)
      _restore = sink.KeepSheet(*image);
    else if (wanted)
      _sheet = image;
  }
  PixmapRef Take() { return _sheet ? std::move(_sheet) : _restore(); }

private:
  PixmapRef _sheet;
  std::function<PixmapRef()> _restore;
};

// The grid the settings ask for, as found on this sheet: one cell for each
// animation frame (for a still image, one for the sheet), or the grid
// detected, with its note.
GridOptions GridFor(const SheetSettings& settings, SheetInput& input, const ContentRule& rule, SheetSink& sink)
{
  GridOptions grid = settings.grid;
  if (grid.frames) {
    grid.frames = false;
    grid.cellWidth = input.frames.frameWidth > 0 ? input.frames.frameWidth : input.image->width;
    grid.cellHeight = input.image->height;
  }
  if (grid.detect && !input.atlasPage) {
    if (input.image->format != FORMAT_RGBA8888)
      input.image = input.image->Convert(FORMAT_RGBA8888);
    grid.detect = false;
    const bool found = DetectGrid(*input.image, rule, grid);
    sink.Note(SheetNote::Grid, found ? GridWords(grid) : "no grid found; cut as groups");
  }
  return grid;
}

// Cuts the sheet as the settings ask: the atlas's rectangles (with the
// animations the atlas names), the grid's cells or the groups of content
// pixels. The sheet's pixels are gone after.
std::vector<Sprite> Cut(SheetInput& input, const SheetSettings& settings, const CutOptions& contentRule,
                        const GridOptions& grid, SheetSink& sink, std::vector<PlannedAnimation>& atlasAnimations)
{
  std::vector<Sprite> sprites;
  // An unbounded strip is refused as soon as it passes a limit; every other
  // layout's pages are checked once laid out.
  const LayoutOptions& layout = settings.layout;
  std::optional<StripTally> strip;
  if (layout.kind == LayoutKind::Strip && layout.maxWidth == 0 && !settings.dedupe)
    strip.emplace(settings.pad, settings.cut.limits.pixels);
  const int32_t rows = input.image->height;
  const SpriteSink keep = [&](Sprite sprite, const PixelRect& box) {
    if (strip)
      strip->Add(sprite.w, sprite.h);
    sink.Sprite(box, std::max(sprite.y, 0), rows);
    sprites.push_back(std::move(sprite));
  };
  int64_t dropped = 0;
  if (input.atlasPage) {
    try {
      CutNamedRects(input.colour, input.image, input.atlasPage->rects, contentRule, settings.grid.trim, keep);
      atlasAnimations = PlannedAnimations(*input.atlasPage);
    } catch (const AtlasError& refusal) {
      throw SheetRefusal("atlas " + Quoted(input.atlasName) + ": " + refusal.what());
    }
    input.image.reset();
  } else if (HasGrid(grid)) {
    dropped = CutGrid(input.colour, std::move(input.image), grid, contentRule, keep);
  } else {
    CutSprites(input.colour, std::move(input.image), contentRule, keep);
  }
  sink.CutDone();
  if (dropped > 0)
    sink.Note(SheetNote::CellsDropped, std::to_string(dropped) + (dropped == 1 ? " cell reaches" : " cells reach") +
                                           " past the sheet's edge; dropped");
  return sprites;
}

// The formats that hold every page in one file (perSheet) do so when
// animations span pages; with one page, or without animations, every
// format makes a file per page.
struct FormatsByFile {
  std::vector<const AtlasFormat*> perPage, perSheet;
};

FormatsByFile SortFormats(const std::vector<const AtlasFormat*>& formats, bool animations, int32_t pages)
{
  FormatsByFile sorted;
  const bool onePerSheet = animations && pages > 1;
  for (const AtlasFormat* format : formats) {
    if (format->pages == AtlasFormat::Pages::OnlyOne && pages > 1)
      throw SheetRefusal(std::string("--format ") + format->name + " holds one page, and the sprites need " +
                         std::to_string(pages) + " (see --max-size)");
    (onePerSheet && format->pages == AtlasFormat::Pages::All ? sorted.perSheet : sorted.perPage).push_back(format);
  }
  return sorted;
}

} // namespace

std::vector<const AtlasFormat*> AtlasFormatsOf(const SheetSettings& settings)
{
  std::vector<const AtlasFormat*> formats;
  for (const AtlasFormat& f : AtlasFormats())
    if (std::find(settings.formats.begin(), settings.formats.end(), f.name) != settings.formats.end() ||
        (settings.json && std::string(f.name) == "json-hash"))
      formats.push_back(&f);
  return formats;
}

bool RunSheetPipeline(SheetInput input, const SheetSettings& settings, SheetSink& sink, SheetStage& stage)
{
  stage = SheetStage::Cut;
  const int32_t sheetWidth = input.image->width, sheetHeight = input.image->height;
  const CutOptions contentRule = ContentRuleFor(settings.background, input.colour, settings.cut);
  const ContentRule rule(input.colour, contentRule.alphaThreshold, contentRule.tolerance);
  SheetBeforeCut before(settings.preview, input.image, sink);
  const GridOptions grid = GridFor(settings, input, rule, sink);
  std::vector<PlannedAnimation> atlasAnimations;
  std::vector<Sprite> sprites = Cut(input, settings, contentRule, grid, sink, atlasAnimations);
  if (settings.grid.frames && input.frames.frameWidth > 0)
    for (Sprite& sprite : sprites) {
      const int32_t left = sprite.cell.w > 0 ? sprite.cell.x : sprite.x;
      sprite.durationMs = input.frames.durationsMs.at(static_cast<size_t>(left / input.frames.frameWidth));
    }
  if (sprites.empty()) {
    sink.Note(SheetNote::NoSprites, "no sprites; nothing written");
    return true;
  }

  // What the cut counted as background is what becomes transparent, in the
  // split files and the result alike; the result's gaps become transparent
  // as they are filled.
  if (settings.transparent)
    for (Sprite& sprite : sprites)
      MakeTransparent(rule, settings.transparentOutside, *sprite.pixels);
  uint32_t background = settings.transparent ? 0x00000000 : input.colour;
  FinishPixels(sprites, background, settings);
  // Sprites compared after their pixels are final: bleeding and
  // premultiplying can make pictures alike.
  std::vector<size_t> original;
  if (settings.dedupe) {
    original = FindDuplicates(sprites);
    if (const size_t shared = CountShared(original); shared > 0)
      sink.Note(SheetNote::Duplicates, std::to_string(shared) + " of " + std::to_string(sprites.size()) +
                                           " sprites repeat another's pixels; each picture stored once");
  }
  if (settings.pngColours == SheetSettings::PngColours::Palette)
    CheckPaletteColours(sprites, background, BleedsPadding(settings, background));

  stage = SheetStage::LayOut;
  if (settings.split && static_cast<int64_t>(sprites.size()) > settings.cut.limits.pages)
    throw ResultTooLarge::SplitFiles(static_cast<int64_t>(sprites.size()), settings.cut.limits.pages);
  const std::string base = BaseNamePart(input.path);
  const std::vector<const AtlasFormat*> formats = AtlasFormatsOf(settings);
  // Frames are numbered and named only for what shows them: the strip
  // alone needs neither.
  FramePlan plan;
  if (settings.split || settings.preview || !formats.empty() || sink.WantsWholeAtlas())
    plan = PlanFrames(base, sprites,
                      {settings.cutOrder || input.atlasPage != nullptr, HasGrid(grid),
                       settings.name ? &*settings.name : nullptr, settings.animations, settings.animationNames,
                       settings.fps, std::move(atlasAnimations)});
  LayoutOptions layoutOptions = settings.layout;
  layoutOptions.gap = settings.pad;
  const Layout layout = settings.dedupe ? LayOutShared(SizesOf(sprites), original, layoutOptions, settings.cut.limits)
                                        : LayOut(SizesOf(sprites), layoutOptions, settings.cut.limits);
  const int32_t pages = static_cast<int32_t>(layout.pages.size());
  const FormatsByFile sorted = SortFormats(formats, settings.animations, pages);
  if (settings.split) {
    std::vector<std::string> sheetFiles;
    for (int32_t page = 0; page < pages; ++page) {
      sheetFiles.push_back(PageName(base, page) + ".png");
      for (const AtlasFormat* format : formats)
        sheetFiles.push_back(PageName(base, page) + format->ending);
    }
    if (settings.preview)
      sheetFiles.push_back(PreviewName(base));
    CheckSplitNames(plan, sheetFiles);
  }
  int32_t widest = 0;
  for (const PageSize& page : layout.pages)
    widest = std::max(widest, page.width);
  if (widest > WIDEST_COMMON_TEXTURE)
    sink.Note(SheetNote::WideResult, "the result is " + std::to_string(widest) +
                                         " pixels wide, wider than many GPUs take (" +
                                         std::to_string(WIDEST_COMMON_TEXTURE) +
                                         "); --layout packed or --max-width lays it out in rows");

  const AtlasSource source{base,
                           FileNamePart(input.path),
                           sheetWidth,
                           sheetHeight,
                           settings.filter,
                           settings.premultiply,
                           settings.pivot};
  if (sink.WantsWholeAtlas())
    sink.WholeAtlas(DescribeAtlas(source, layout, 0, pages, sprites, plan));

  stage = SheetStage::Write;
  sink.FilesPlanned(SheetPngPixels(layout, sprites, settings.split,
                                   settings.preview ? int64_t{sheetWidth} * sheetHeight : 0));
  bool made = true;
  if (settings.split)
    for (const PlannedFrame& frame : plan.frames)
      made &= sink.SpriteImage(SplitFileName(frame), sprites[frame.sprite].pixels);
  if (settings.preview) {
    PixmapRef sheet = before.Take();
    if (sheet->format != FORMAT_RGBA8888)
      sheet = sheet->Convert(FORMAT_RGBA8888);
    std::vector<PixelRect> rects;
    rects.reserve(plan.frames.size());
    for (const PlannedFrame& frame : plan.frames)
      rects.push_back(sprites[frame.sprite].SheetRect());
    const int32_t scale =
        PreviewScale(settings.previewScale, sheet->width, sheet->height, rects, settings.cut.limits.pixels);
    const PixmapRef preview = DrawPreview(std::move(sheet), rects, scale);
    made &= sink.Preview(PreviewName(base), preview);
  }

  const auto atlasFiles = [&](const std::string& pageName, const Atlas& atlas,
                              const std::vector<const AtlasFormat*>& which) {
    for (const AtlasFormat* format : which)
      made &= sink.AtlasFile(pageName + format->ending, *format, atlas);
  };
  // Each page's sprites and frames, found once for all pages.
  const std::vector<std::vector<size_t>> spritesOnPage = SpritesByPage(layout);
  const std::vector<std::vector<size_t>> framesOnPage =
      sorted.perPage.empty() ? std::vector<std::vector<size_t>>() : FramesByPage(layout, plan);
  // Turned sprites are turned before composing, so the page is composed
  // row by row like any other.
  for (size_t i = 0; i < layout.rotated.size(); ++i)
    if (layout.rotated[i] && sprites[i].pixels)
      sprites[i].pixels = TurnedRgba(*sprites[i].pixels, settings.turn);
  bool everyPage = true;
  for (int32_t page = 0; page < pages; ++page) {
    if (sink.Failed()) {
      // Its files would fail as the one before did.
      sink.NotMade(1 + sorted.perPage.size());
      everyPage = false;
      continue;
    }
    stage = SheetStage::Compose;
    const std::vector<size_t>& onPage = spritesOnPage[static_cast<size_t>(page)];
    PixmapRef result = ComposeResult(layout, page, onPage, sprites, background);
    if (BleedsPadding(settings, background))
      BleedOutside(*result, PageFrames(layout, onPage));
    stage = SheetStage::Write;
    const std::string pageName = PageName(base, page);
    const bool pageMade = sink.Page(pageName + ".png", result);
    made &= pageMade;
    everyPage &= pageMade;
    if (!pageMade) {
      sink.NotMade(sorted.perPage.size());
      continue;
    }
    result.reset();
    if (!sorted.perPage.empty())
      atlasFiles(pageName,
                 DescribeAtlas(source, layout, page, 1, sprites, plan, framesOnPage[static_cast<size_t>(page)]),
                 sorted.perPage);
  }
  // One file naming every page, once they are all made.
  if (!sorted.perSheet.empty() && everyPage)
    atlasFiles(PageName(base, 0), DescribeAtlas(source, layout, 0, pages, sprites, plan), sorted.perSheet);
  else if (!sorted.perSheet.empty())
    sink.NotMade(sorted.perSheet.size());
  return made;
}
