#include "core/pipeline/sheet_pipeline.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "core/cut/atlas_cut.h"
#include "core/frames/bleed.h"
#include "core/compose/compose.h"
#include "core/background/content_rule.h"
#include "core/frames/duplicates.h"
#include "core/cut/grid_detect.h"
#include "core/pipeline/path_names.h"
#include "core/frames/premultiply.h"
#include "core/compose/preview.h"
#include "core/layout/result_limit.h"
#include "core/pipeline/sheet_file_names.h"
#include "image/png_palette.h"

namespace {

// The widest texture many GPUs take: a wider page is made, with a note.
constexpr int32_t WIDEST_COMMON_TEXTURE = 16384;

// The grid in words a build script can take the options from: a count of
// cells of a fractional size is said with the size, to two decimals at most.
std::string GridWords(const GridOptions& grid, int32_t width, int32_t height)
{
  const auto pair = [](int32_t a, int32_t b, const char* between) {
    return std::to_string(a) + between + std::to_string(b);
  };
  if (grid.columns > 0) {
    const auto size = [](int32_t length, int32_t count) {
      const int64_t hundredths = (int64_t{length} * 100 + count / 2) / count;
      std::string words = std::to_string(hundredths / 100);
      if (const int64_t part = hundredths % 100; part > 0)
        words += part % 10 == 0 ? "." + std::to_string(part / 10) : (part < 10 ? ".0" : ".") + std::to_string(part);
      return words;
    };
    return "grid " + pair(grid.columns, grid.rows, "x") + " cells of " + size(width, grid.columns) + "x" +
           size(height, grid.rows);
  }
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
  // What brings the sheet back, once: empty when it was not wanted.
  std::function<PixmapRef()> Taker()
  {
    if (_sheet)
      return [sheet = std::move(_sheet)] { return sheet; };
    return std::move(_restore);
  }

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
  if (settings.whole) {
    // One cell, the whole image, kept even when it holds only background:
    // every input is a frame.
    grid = GridOptions{};
    grid.cellWidth = input.image->width;
    grid.cellHeight = input.image->height;
    grid.keepEmpty = true;
    grid.trim = settings.grid.trim;
    return grid;
  }
  if (grid.frames) {
    grid.frames = false;
    grid.cellWidth = input.frames.frameWidth > 0 ? input.frames.frameWidth : input.image->width;
    grid.cellHeight = input.image->height;
  }
  if (grid.detect && !input.atlasPage) {
    if (input.image->format != FORMAT_RGBA8888)
      input.image = input.image->Convert(FORMAT_RGBA8888);
    grid.detect = false;
    std::string doubt;
    const bool found = DetectGrid(*input.image, rule, grid, &doubt);
    sink.Note(SheetNote::Grid, !found ? "no grid found; cut as groups"
                               : GridWords(grid, input.image->width, input.image->height) +
                                     (doubt.empty() ? "" : " (" + doubt + ")"));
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

CutInput CutSheet(SheetInput input, const SheetSettings& settings, SheetSink& sink, SheetStage& stage)
{
  stage = SheetStage::Cut;
  CutInput cut;
  cut.path = input.path;
  cut.name = input.name.empty() ? BaseNamePart(input.path) : input.name;
  cut.width = input.image->width;
  cut.height = input.image->height;
  const CutOptions contentRule = ContentRuleFor(settings.background, input.colour, settings.cut);
  const ContentRule rule(input.colour, contentRule.alphaThreshold, contentRule.tolerance);
  SheetBeforeCut before(settings.preview, input.image, sink);
  const GridOptions grid = GridFor(settings, input, rule, sink);
  cut.gridFrames = HasGrid(grid);
  cut.atlasFrames = input.atlasPage != nullptr;
  cut.sprites = Cut(input, settings, contentRule, grid, sink, cut.atlasAnimations);
  if (settings.grid.frames && input.frames.frameWidth > 0)
    for (Sprite& sprite : cut.sprites) {
      const int32_t left = sprite.cell.w > 0 ? sprite.cell.x : sprite.x;
      sprite.durationMs = input.frames.durationsMs.at(static_cast<size_t>(left / input.frames.frameWidth));
    }
  if (settings.whole)
    for (Sprite& sprite : cut.sprites)
      sprite.name = cut.name;
  cut.sheetBeforeCut = before.Taker();
  if (cut.sprites.empty())
    return cut;

  // What the cut counted as background is what becomes transparent, in the
  // split files and the result alike; the result's gaps become transparent
  // as they are filled.
  if (settings.transparent)
    for (Sprite& sprite : cut.sprites)
      MakeTransparent(rule, settings.transparentOutside, *sprite.pixels);
  cut.background = settings.transparent ? 0x00000000 : input.colour;
  FinishPixels(cut.sprites, cut.background, settings);
  return cut;
}

namespace {

// Each input's frames planned on its own, then numbered on: one plan for
// all, its sprite numbers those of the inputs' sprites one after another.
// With several inputs a frame name (or animation name) that two of them
// make is refused, naming both.
FramePlan PlanInputs(const std::vector<CutInput>& inputs, const std::vector<Sprite>& sprites,
                     const std::vector<size_t>& counts, const SheetSettings& settings, SheetSink& sink)
{
  // Groups of one sheet's frames are planned with the sheet; animations by
  // name or by hand are found once every frame is named.
  const bool byName = settings.animationGroups == FrameGrouping::Names;
  const bool perSheet = settings.animations && settings.handAnimations.empty() && !byName;
  FramePlan all;
  all.fps = settings.fps;
  size_t spritesBefore = 0;
  std::vector<size_t> inputOfFrame, inputOfAnimation;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const CutInput& input = inputs[i];
    // --animation-names names the animations in order across the inputs.
    const size_t named = std::min(all.animations.size(), settings.animationNames.size());
    const std::span<const Sprite> own(sprites.data() + spritesBefore, counts[i]);
    FramePlan plan = PlanFrames(input.name, own,
                                {settings.cutOrder || input.atlasFrames, input.gridFrames,
                                 settings.name ? &*settings.name : nullptr, perSheet, settings.animationGroups,
                                 std::vector<std::string>(settings.animationNames.begin() + static_cast<ptrdiff_t>(named),
                                                          settings.animationNames.end()),
                                 settings.fps, input.atlasAnimations});
    const size_t framesBefore = all.frames.size();
    for (PlannedFrame& frame : plan.frames) {
      frame.sprite += spritesBefore;
      all.frames.push_back(std::move(frame));
      inputOfFrame.push_back(i);
    }
    for (PlannedAnimation& animation : plan.animations) {
      for (size_t& frame : animation.frames)
        frame += framesBefore;
      all.animations.push_back(std::move(animation));
      inputOfAnimation.push_back(i);
    }
    spritesBefore += counts[i];
  }
  if (inputs.size() > 1) {
    const auto refuseRepeats = [&](const auto& items, const std::vector<size_t>& inputOf, const char* what,
                                   const char* see) {
      std::unordered_map<std::string_view, size_t> seen;
      seen.reserve(items.size());
      for (size_t k = 0; k < items.size(); ++k) {
        const auto [at, fresh] = seen.emplace(items[k].name, k);
        if (!fresh)
          throw NamesRepeat(std::string(what) + " of " + Quoted(inputs[inputOf[at->second]].path) + " and " +
                            Quoted(inputs[inputOf[k]].path) + " are both named " + Quoted(items[k].name) + " (see " +
                            see + ")");
      }
    };
    refuseRepeats(all.frames, inputOfFrame, "frames", "--name");
    refuseRepeats(all.animations, inputOfAnimation, "animations", "--animation-names");
  }
  if (!settings.handAnimations.empty()) {
    all.animations.clear();
    for (const HandAnimation& hand : settings.handAnimations)
      all.animations.push_back(AnimationByHand(hand, all, sprites));
  } else if (settings.animations && byName) {
    all.animations = AnimationsByName(all.frames);
  }
  // Rows, columns or a sheet's frames grouped by where they lie may hold
  // specks the cut found; animations named by hand, by the frames' names
  // or by an atlas keep every frame they list.
  bool specksLeftOut = false;
  if (perSheet && std::none_of(inputs.begin(), inputs.end(), [](const CutInput& i) { return i.atlasFrames; })) {
    const std::vector<size_t> specks = DropSpecks(all, sprites);
    specksLeftOut = !specks.empty();
    if (specksLeftOut) {
      std::string words = std::to_string(specks.size()) + (specks.size() == 1 ? " frame" : " frames") +
                          " far smaller than the rest of " + (specks.size() == 1 ? "its" : "their") +
                          " animation left out of it (still in the atlas): ";
      constexpr size_t NAMED = 4;
      for (size_t k = 0; k < specks.size() && k < NAMED; ++k)
        words += (k ? ", " : "") + all.frames[specks[k]].name;
      if (specks.size() > NAMED)
        words += " \u2026 and " + std::to_string(specks.size() - NAMED) + " more";
      sink.Note(SheetNote::Specks, words);
    }
  }
  // The inputs' animations are numbered on, or replaced: each frame's is
  // found again.
  if (inputs.size() > 1 || !settings.handAnimations.empty() || byName || specksLeftOut)
    NameFramesAfterTheirAnimations(all);
  return all;
}

// The sheet the atlases name: the one input's, or with several the atlas
// itself, of no one size.
AtlasSource SourceOf(const std::vector<CutInput>& inputs, const PagesNamed& named, const SheetSettings& settings)
{
  AtlasSource source{named.base, named.base, 0, 0, settings.filter, settings.premultiply, settings.pivot};
  source.atlasPages = named.atlas;
  if (inputs.size() == 1) {
    source.sheet = FileNamePart(inputs[0].path);
    source.sheetWidth = inputs[0].width;
    source.sheetHeight = inputs[0].height;
  }
  return source;
}

} // namespace

bool MakePages(std::vector<CutInput> inputs, const PagesNamed& named, const SheetSettings& settings, SheetSink& sink,
               SheetStage& stage)
{
  stage = SheetStage::Cut;
  const std::string& base = named.base;
  const uint32_t background = inputs.at(0).background;
  // Every input's sprites one after another; each input keeps how many
  // it had.
  std::vector<size_t> counts;
  std::vector<Sprite> sprites;
  if (inputs.size() == 1) {
    counts.push_back(inputs[0].sprites.size());
    sprites = std::move(inputs[0].sprites);
  } else {
    size_t count = 0;
    for (const CutInput& input : inputs)
      count += input.sprites.size();
    sprites.reserve(count);
    for (CutInput& input : inputs) {
      counts.push_back(input.sprites.size());
      for (Sprite& sprite : input.sprites)
        sprites.push_back(std::move(sprite));
      input.sprites = {};
    }
  }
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
  const std::vector<const AtlasFormat*> formats = AtlasFormatsOf(settings);
  // Frames are numbered and named only for what shows them: the strip
  // alone needs neither.
  FramePlan plan;
  if (settings.split || settings.preview || !formats.empty() || sink.WantsWholeAtlas())
    plan = PlanInputs(inputs, sprites, counts, settings, sink);
  if (settings.alignAnimations && !plan.animations.empty()) {
    // Only frames cut as groups: a grid cell or an atlas's source box
    // already says where a frame sat.
    std::vector<bool> groups;
    groups.reserve(sprites.size());
    for (size_t i = 0; i < inputs.size(); ++i)
      groups.insert(groups.end(), counts[i], !inputs[i].gridFrames && !inputs[i].atlasFrames);
    AlignAnimationFrames(plan, sprites, groups,
                         settings.animationGroups == FrameGrouping::Columns &&
                             settings.handAnimations.empty());
  }
  const auto pageName = [&](int32_t page) { return PageName(base, named.atlas, page); };
  LayoutOptions layoutOptions = settings.layout;
  layoutOptions.gap = settings.pad;
  const Layout layout = settings.dedupe ? LayOutShared(SizesOf(sprites), original, layoutOptions, settings.cut.limits)
                                        : LayOut(SizesOf(sprites), layoutOptions, settings.cut.limits);
  const int32_t pages = static_cast<int32_t>(layout.pages.size());
  const FormatsByFile sorted = SortFormats(formats, settings.animations, pages);
  if (settings.split) {
    std::vector<std::string> sheetFiles;
    for (int32_t page = 0; page < pages; ++page) {
      sheetFiles.push_back(pageName(page) + ".png");
      for (const AtlasFormat* format : formats)
        sheetFiles.push_back(pageName(page) + format->ending);
    }
    if (settings.preview)
      sheetFiles.push_back(PreviewName(base));
    CheckSplitNames(plan, sheetFiles);
  }
  int32_t widest = 0;
  for (const PageSize& page : layout.pages)
    widest = std::max(widest, page.width);
  if (widest > MAX_READABLE_SIDE)
    sink.Note(SheetNote::WideResult, "the result is " + std::to_string(widest) +
                                         " pixels wide, wider than many PNG readers take (" +
                                         std::to_string(MAX_READABLE_SIDE) +
                                         ", libpng's default); --layout packed or --max-width lays it out in rows");
  else if (widest > WIDEST_COMMON_TEXTURE)
    sink.Note(SheetNote::WideResult, "the result is " + std::to_string(widest) +
                                         " pixels wide, wider than many GPUs take (" +
                                         std::to_string(WIDEST_COMMON_TEXTURE) +
                                         "); --layout packed or --max-width lays it out in rows");

  const AtlasSource source = SourceOf(inputs, named, settings);
  if (sink.WantsWholeAtlas())
    sink.WholeAtlas(DescribeAtlas(source, layout, 0, pages, sprites, plan));

  stage = SheetStage::Write;
  const bool preview = settings.preview && inputs.size() == 1 && inputs[0].sheetBeforeCut;
  sink.FilesPlanned(SheetPngPixels(layout, sprites, settings.split,
                                   preview ? int64_t{inputs[0].width} * inputs[0].height : 0));
  bool made = true;
  if (settings.split)
    for (const PlannedFrame& frame : plan.frames)
      made &= sink.SpriteImage(SplitFileName(frame), sprites[frame.sprite].pixels);
  if (preview) {
    PixmapRef sheet = inputs[0].sheetBeforeCut();
    inputs[0].sheetBeforeCut = nullptr;
    if (sheet->format != FORMAT_RGBA8888)
      sheet = sheet->Convert(FORMAT_RGBA8888);
    std::vector<PixelRect> rects;
    rects.reserve(plan.frames.size());
    for (const PlannedFrame& frame : plan.frames)
      rects.push_back(sprites[frame.sprite].SheetRect());
    const int32_t scale =
        PreviewScale(settings.previewScale, sheet->width, sheet->height, rects, settings.cut.limits.pixels);
    const PixmapRef drawn = DrawPreview(std::move(sheet), rects, scale);
    made &= sink.Preview(PreviewName(base), drawn);
  }

  const auto atlasFiles = [&](const std::string& name, const Atlas& atlas,
                              const std::vector<const AtlasFormat*>& which) {
    for (const AtlasFormat* format : which)
      made &= sink.AtlasFile(name + format->ending, *format, atlas);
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
    const std::string name = pageName(page);
    const bool pageMade = sink.Page(name + ".png", result);
    made &= pageMade;
    everyPage &= pageMade;
    if (!pageMade) {
      sink.NotMade(sorted.perPage.size());
      continue;
    }
    result.reset();
    if (!sorted.perPage.empty())
      atlasFiles(name,
                 DescribeAtlas(source, layout, page, 1, sprites, plan, framesOnPage[static_cast<size_t>(page)]),
                 sorted.perPage);
  }
  // One file naming every page, once they are all made.
  if (!sorted.perSheet.empty() && everyPage)
    atlasFiles(pageName(0), DescribeAtlas(source, layout, 0, pages, sprites, plan), sorted.perSheet);
  else if (!sorted.perSheet.empty())
    sink.NotMade(sorted.perSheet.size());
  return made;
}

bool RunSheetPipeline(SheetInput input, const SheetSettings& settings, SheetSink& sink, SheetStage& stage)
{
  const std::string base = BaseNamePart(input.path);
  CutInput cut = CutSheet(std::move(input), settings, sink, stage);
  if (cut.sprites.empty()) {
    sink.Note(SheetNote::NoSprites, "no sprites; nothing written");
    return true;
  }
  std::vector<CutInput> inputs;
  inputs.push_back(std::move(cut));
  return MakePages(std::move(inputs), {base, false}, settings, sink, stage);
}
