#include "app/run_driver.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "app/atlas.h"
#include "app/atlas_cut.h"
#include "app/background_dialogue.h"
#include "app/bleed.h"
#include "app/compose.h"
#include "app/duplicates.h"
#include "app/turn.h"
#include "app/content_rule.h"
#include "app/cut.h"
#include "app/frame_plan.h"
#include "app/grid_cut.h"
#include "app/grid_detect.h"
#include "app/layout.h"
#include "app/options.h"
#include "app/output_files.h"
#include "app/premultiply.h"
#include "app/sheet_jobs.h"
#include "app/writers.h"
#include "console/dialogue.h"
#include "console/path_names.h"
#include "console/progress.h"
#include "console/standard_error.h"
#include "console/text_ops.h"
#include "image/deflated_pixels.h"
#include "image/image_reader.h"
#include "image/png_palette.h"
#include "image/shared_budget.h"

namespace {

// "sx: 3, sy: 0, ex: 9, ey: 12": a sprite's box, inclusive, in the
// coordinates of what was left of the sheet when it was cut (a grid cell's
// in the sheet's own).
String SpriteLine(const PixelRect& box)
{
  return u"sx: " + IntToText(box.x) + u", sy: " + IntToText(box.y) + u", ex: " + IntToText(box.x + box.w - 1) +
         u", ey: " + IntToText(box.y + box.h - 1);
}

// The grid in words a build script can take the options from.
std::string GridWords(const GridOptions& grid)
{
  const auto pair = [](int32_t a, int32_t b, const char* between) {
    return std::to_string(a) + between + std::to_string(b);
  };
  return "grid " + pair(grid.cellWidth, grid.cellHeight, "x") + ", offset " + pair(grid.offsetX, grid.offsetY, ",") +
         ", gap " + pair(grid.gapX, grid.gapY, ",");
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

// The atlas of --from-atlas, read once for every sheet: its pages, or why
// it cannot be used.
struct GivenAtlas {
  std::vector<GivenAtlasPage> pages;
  std::string error;
};

GivenAtlas ReadGivenAtlas(const std::string& path)
{
  GivenAtlas atlas;
  const std::string named = "atlas " + Quoted(path) + ": ";
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  if (error || !in) {
    atlas.error = named + "cannot be read" + (error ? ": " + error.message() : "");
    return atlas;
  }
  if (size > static_cast<uintmax_t>(MAX_ATLAS_BYTES)) {
    atlas.error = named + "larger than the " + std::to_string(MAX_ATLAS_BYTES) + " bytes an atlas may have";
    return atlas;
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    atlas.pages = ReadAtlas(text.str());
  } catch (const AtlasError& refusal) {
    atlas.error = named + refusal.what();
  }
  return atlas;
}

// The widest texture many GPUs take: a wider page is written, with a note.
constexpr int32_t WIDEST_COMMON_TEXTURE = 16384;
// The written files the "wrote" line names before it only counts the rest.
constexpr size_t NAMED_FILES = 4;

// What the run says besides the dialogue, settled before the first sheet.
struct Reporting {
  // The line that names each sheet's written files (with --out, or when
  // standard error is a terminal, unless quiet), each name after folder.
  bool listWritten = false;
  std::string folder;
  // Where relative paths are taken, when it is the program's directory
  // (without --out), for the line about a missing file; else empty.
  std::string programDirectory;
};

// "wrote o/hero_result.png, o/hero_0000.png … and 398 more"
std::string WrittenLine(const std::vector<std::string>& names, const std::string& folder)
{
  std::string line = "wrote ";
  const size_t named = names.size() <= NAMED_FILES + 1 ? names.size() : NAMED_FILES;
  for (size_t i = 0; i < named; ++i)
    line += (i ? ", " : "") + EscapedName(folder + names[i]);
  if (named < names.size())
    line += " \u2026 and " + std::to_string(names.size() - named) + " more";
  return line;
}

// --bleed, then --premultiply, on every sprite's pixels (in RGBA8888), and
// the background colour premultiplied too.
void FinishPixels(std::vector<Sprite>& sprites, uint32_t& background, const Options& options)
{
  if (!options.bleed && !options.premultiply)
    return;
  for (Sprite& sprite : sprites) {
    if (sprite.pixels->format != FORMAT_RGBA8888)
      sprite.pixels = sprite.pixels->Convert(FORMAT_RGBA8888);
    if (options.bleed)
      BleedTransparent(*sprite.pixels);
    if (options.premultiply)
      Premultiply(*sprite.pixels);
  }
  if (options.premultiply)
    background = PremultipliedArgb(background);
}

// With --bleed on a transparent background (and no --premultiply, which
// would make those pixels 0 again) the padding between frames takes the
// colour of the nearest sprite pixel too, so filtering finds no foreign
// colour there either.
bool BleedsPadding(const Options& options, uint32_t background)
{
  return options.bleed && !options.premultiply && (background >> 24) == 0;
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

// --png palette refuses a sheet whose pages could hold more colours than a
// palette: its sprites' and the background's together (with a bled padding
// every sprite colour at alpha 0 as well), so that the refusal comes before
// anything is written.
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

// Notes go where progress goes: with --progress, or on a terminal.
bool ShowsNotes(const Options& options)
{
  return options.progress == Options::Progress::Always ||
         (options.progress == Options::Progress::WhenTerminal && isatty(STDERR_FILENO));
}

// Where a sheet's work stands, for the line that says memory ran out there.
enum class Stage { Cut, LayOut, Compose, Write };

std::string StageWords(Stage stage)
{
  switch (stage) {
  case Stage::Cut: return "cut it; nothing written";
  case Stage::LayOut: return "lay it out; nothing written";
  case Stage::Compose: return "compose its result; nothing more written";
  case Stage::Write: return "write its files; nothing more written";
  }
  return {};
}

// The stages for one image after it is announced: background, cut, layout,
// compose and write. Gives 1 when a file of the sheet could not be written,
// else 0; a sheet that cannot be processed raises SheetRefusal (or
// std::bad_alloc), with stage telling how far it came.
// frames tells how an animation's frames lie in image.
int RunStages(const std::string& path, PixmapRef image, const AnimationFrames& frames, const Options& options,
              const GivenAtlas& atlas, SheetFiles& files, Stage& stage)
{
  stage = Stage::Cut;
  const uint32_t colour = ChooseBackground(options.background, *image, FileNamePart(path), options.quiet);
  const int32_t sheetWidth = image->width, sheetHeight = image->height;
  // The cut takes an RGBA sheet apart in place: the preview keeps a copy of
  // it as it was, deflated, since a sheet that cost its file little costs
  // its copy little more, where a plain copy would take as much as the
  // sheet. Any other format is converted into a sheet of its own for the
  // cut, so the preview keeps the decoded image.
  PixmapRef sheet;
  std::optional<DeflatedPixels> deflatedSheet;
  if (options.preview && image->format == FORMAT_RGBA8888)
    deflatedSheet = DeflatedPixels::Of(*image);
  else if (options.preview)
    sheet = image;

  std::vector<Sprite> sprites;
  StripTally strip(options.pad, options.cut.limits.pixels);
  StartProgress("cutting " + FileNamePart(path));
  const SpriteSink keep = [&](Sprite sprite, const PixelRect& box) {
    strip.Add(sprite.w, sprite.h);
    PrintLineBuffered(SpriteLine(box));
    UpdateProgress(std::max(sprite.y, 0), sheetHeight);
    sprites.push_back(std::move(sprite));
  };
  const CutOptions contentRule = ContentRuleFor(options.background, colour, options.cut);
  GridOptions grid = options.grid;
  if (grid.frames) {
    // One cell for each frame, and for a still image one for the sheet.
    grid.frames = false;
    grid.cellWidth = frames.frameWidth > 0 ? frames.frameWidth : sheetWidth;
    grid.cellHeight = sheetHeight;
  }
  if (grid.detect && !options.fromAtlas) {
    if (image->format != FORMAT_RGBA8888)
      image = image->Convert(FORMAT_RGBA8888);
    grid.detect = false;
    const bool found =
        DetectGrid(*image, ContentRule(colour, contentRule.alphaThreshold, contentRule.tolerance), grid);
    ReportLine(Quoted(FileNamePart(path)) + ": " + (found ? GridWords(grid) : "no grid found; cut as groups"));
  }
  if (options.fromAtlas) {
    if (!atlas.error.empty())
      throw SheetRefusal(atlas.error);
    try {
      const GivenAtlasPage& page = PageForSheet(atlas.pages, FileNamePart(path));
      CutNamedRects(colour, image, page.rects, contentRule, options.grid.trim, keep);
    } catch (const AtlasError& refusal) {
      throw SheetRefusal("atlas " + Quoted(*options.fromAtlas) + ": " + refusal.what());
    }
    image.reset();
  } else if (HasGrid(grid)) {
    const int64_t dropped = CutGrid(colour, std::move(image), grid, contentRule, keep);
    FinishProgress();
    FlushLines();
    if (dropped > 0)
      ReportLine(Quoted(FileNamePart(path)) + ": " + std::to_string(dropped) +
                 (dropped == 1 ? " cell reaches" : " cells reach") + " past the sheet's edge; dropped");
  } else {
    CutSprites(colour, std::move(image), contentRule, keep);
  }
  FinishProgress();
  FlushLines();
  if (options.grid.frames && frames.frameWidth > 0)
    for (Sprite& sprite : sprites) {
      const int32_t left = sprite.cell.w > 0 ? sprite.cell.x : sprite.x;
      sprite.durationMs = frames.durationsMs.at(static_cast<size_t>(left / frames.frameWidth));
    }
  if (sprites.empty()) {
    ReportLine(Quoted(FileNamePart(path)) + ": no sprites; nothing written");
    return 0;
  }
  // What the cut counted as background is what becomes transparent, in the
  // split files and the result alike; the result's gaps become transparent
  // as they are filled.
  if (options.transparent) {
    const ContentRule rule(colour, contentRule.alphaThreshold, contentRule.tolerance);
    for (Sprite& sprite : sprites)
      MakeTransparent(rule, options.transparentOutside, *sprite.pixels);
  }

  uint32_t background = options.transparent ? 0x00000000 : colour;
  FinishPixels(sprites, background, options);
  // Sprites compared after their pixels are final: bleeding and
  // premultiplying can make pictures alike.
  std::vector<size_t> original;
  if (options.dedupe) {
    original = FindDuplicates(sprites);
    const size_t shared = CountShared(original);
    if (shared > 0 && ShowsNotes(options))
      ReportLine(Quoted(FileNamePart(path)) + ": " + std::to_string(shared) + " of " +
                 std::to_string(sprites.size()) + " sprites repeat another's pixels; each picture stored once");
  }
  if (options.pngColours == Options::PngColours::Palette)
    CheckPaletteColours(sprites, background, BleedsPadding(options, background));

  stage = Stage::LayOut;
  if (options.split && static_cast<int64_t>(sprites.size()) > options.cut.limits.pages)
    throw ResultTooLarge::SplitFiles(static_cast<int64_t>(sprites.size()), options.cut.limits.pages);
  const std::string base = BaseNamePart(path);
  const std::vector<const AtlasFormat*> formats = AtlasFormatsOf(options);
  // Frames are numbered and named only for the files that show them: the
  // strip alone needs neither.
  FramePlan plan;
  if (options.split || options.preview || !formats.empty())
    plan = PlanFrames(base, sprites,
                      {options.cutOrder || options.fromAtlas.has_value(), HasGrid(grid), options.name ? &*options.name : nullptr,
                       options.animations, options.animationNames, options.fps});
  LayoutOptions layoutOptions = options.layout;
  layoutOptions.gap = options.pad;
  const Layout layout = options.dedupe ? LayOutShared(SizesOf(sprites), original, layoutOptions, options.cut.limits)
                                       : LayOut(SizesOf(sprites), layoutOptions, options.cut.limits);
  const int32_t pages = static_cast<int32_t>(layout.pages.size());

  // Formats that hold every page in one file do so when animations span
  // pages; with one page, or without animations, every format writes a
  // file per page.
  const bool onePerSheet = options.animations && pages > 1;
  std::vector<const AtlasFormat*> perPage, perSheet;
  for (const AtlasFormat* format : formats) {
    if (format->pages == AtlasFormat::Pages::OnlyOne && pages > 1)
      throw SheetRefusal(std::string("--format ") + format->name + " holds one page, and the sprites need " +
                         std::to_string(pages) + " (see --max-size)");
    (onePerSheet && format->pages == AtlasFormat::Pages::All ? perSheet : perPage).push_back(format);
  }
  int32_t widest = 0;
  for (const PageSize& page : layout.pages)
    widest = std::max(widest, page.width);
  if (widest > WIDEST_COMMON_TEXTURE && !options.quiet)
    ReportLine(Quoted(FileNamePart(path)) + ": the result is " + std::to_string(widest) +
               " pixels wide, wider than many GPUs take (" + std::to_string(WIDEST_COMMON_TEXTURE) +
               "); --layout packed or --max-width lays it out in rows");

  stage = Stage::Write;
  PngWriteSettings png = options.png;
  png.sheetPixels =
      SheetPngPixels(layout, sprites, options.split, options.preview ? int64_t{sheetWidth} * sheetHeight : 0);
  bool written = true;
  if (options.split)
    written &= WriteSplitFiles(files, plan, sprites, png);
  if (options.preview)
    written &= WritePreview(files, base, sheet ? std::move(sheet) : deflatedSheet->Inflate(), plan, sprites,
                            options.previewScale, options.cut.limits.pixels, png.sheetPixels);

  const AtlasSource source{base,           FileNamePart(path), sheetWidth,     sheetHeight,
                           options.filter, options.premultiply, options.pivot};
  // Each page's sprites and frames, found once for all pages.
  const std::vector<std::vector<size_t>> spritesOnPage = SpritesByPage(layout);
  const std::vector<std::vector<size_t>> framesOnPage =
      perPage.empty() ? std::vector<std::vector<size_t>>() : FramesByPage(layout, plan);
  // Turned sprites are turned before composing, so the page is composed
  // row by row like any other.
  for (size_t i = 0; i < layout.rotated.size(); ++i)
    if (layout.rotated[i] && sprites[i].pixels)
      sprites[i].pixels = TurnedRgba(*sprites[i].pixels, options.turn);
  bool everyPage = true;
  for (int32_t page = 0; page < pages; ++page) {
    stage = Stage::Compose;
    const std::vector<size_t>& onPage = spritesOnPage[static_cast<size_t>(page)];
    PixmapRef result = ComposeResult(layout, page, onPage, sprites, background);
    if (BleedsPadding(options, background))
      BleedOutside(*result, PageFrames(layout, onPage));
    stage = Stage::Write;
    const std::string pageName = PageName(base, page);
    StartProgress("writing " + pageName + ".png");
    const bool pageWritten = WriteResultPng(files, pageName + ".png", *result, png);
    if (pageWritten)
      FinishProgress();
    else
      EraseProgress();
    written &= pageWritten;
    everyPage &= pageWritten;
    if (!pageWritten)
      continue;
    result.reset();
    if (!perPage.empty())
      written &= WriteAtlasFiles(files, pageName, DescribeAtlas(source, layout, page, 1, sprites, plan, framesOnPage[static_cast<size_t>(page)]),
                                perPage);
  }
  // One file naming every page, once they are all written.
  if (!perSheet.empty() && everyPage)
    written &= WriteAtlasFiles(files, PageName(base, 0), DescribeAtlas(source, layout, 0, pages, sprites, plan),
                               perSheet);
  return written ? 0 : 1;
}

// The line on standard error for an argument that gives no image, and
// whether it fails the run: a file that cannot be read at all, or an image
// without memory for it, does; a readable file of another kind does not, so
// mixed folders stay usable.
bool ReportUnread(const std::string& path, const ImageRead& read, const Options& options,
                  const Reporting& reporting)
{
  using Problem = ImageRead::Problem;
  std::string why;
  switch (read.problem) {
  case Problem::NoSuchFile:
    if (const auto meant = options.valueLikeFiles.find(path); meant != options.valueLikeFiles.end()) {
      ReportLine(Quoted(path) + ": no such file; to give " + meant->second + " a value, write " + meant->second +
                 "=" + path);
      return true;
    }
    // A relative path looked for in the program's directory surprises
    // whoever meant the current one.
    if (!reporting.programDirectory.empty() && (path.empty() || path[0] != '/')) {
      ReportLine(Quoted(path) + ": no such file in " + EscapedName(reporting.programDirectory) +
                 "; relative paths are taken there: use --out . to work in the current folder");
      return true;
    }
    why = "no such file";
    break;
  case Problem::IsDirectory: why = "is a directory"; break;
  case Problem::PermissionDenied: why = "permission denied"; break;
  case Problem::Unreadable: why = "cannot be read: " + read.detail; break;
  case Problem::TooLarge:
    // Named by its file name alone, as it always was.
    ReportLine(Quoted(FileNamePart(path)) + ": " + read.detail + "; skipped");
    return true;
  case Problem::OutOfMemory: why = "not enough memory to decode it"; break;
  case Problem::NotAnImage:
    if (!options.quiet)
      ReportLine(Quoted(path) + ": not an image, or damaged; skipped");
    return false;
  case Problem::None: return false;
  }
  ReportLine(Quoted(path) + ": " + why + "; skipped");
  return true;
}

// The line for a sheet whose work stopped part-way.
void Stopped(const std::string& path, const std::string& failure)
{
  FlushLines();
  EraseProgress();
  ReportLine(Quoted(FileNamePart(path)) + ": " + failure);
}

// "Bild "hero.png" (3)": the line that announces image number number.
String ImageLine(const std::string& path, int32_t number)
{
  return u"Bild \"" + ShownName(FileNamePart(path)) + u"\" (" + IntToText(number) + u")";
}

// One argument from reading to writing: 1 when it fails the run, else 0.
// announce is called once the file has turned out to be an image.
int ProcessSheet(const std::string& path, const Options& options, const GivenAtlas& atlas, const Reporting& reporting,
                 OutputFiles& output,
                 const std::function<void()>& announce)
{
  StartProgress("reading " + FileNamePart(path));
  // The cut works in RGBA: RGB sheets are widened as they are decoded.
  ImageRead read =
      ReadImage(path, UpdateProgress, RgbLayout::Rgba8888, options.cut.limits.pixels, !options.firstFrame);
  if (!read.image) {
    EraseProgress();
    return ReportUnread(path, read, options, reporting) ? 1 : 0;
  }
  FinishProgress();
  announce();
  if (read.frames.frameWidth > 0 && !options.quiet)
    ReportLine(Quoted(FileNamePart(path)) + ": " + std::to_string(read.frames.durationsMs.size()) +
               " frames read, laid left to right");
  // Whatever stops a sheet ends it the same way: one line naming it, status
  // 1, and the next sheet goes on.
  SheetFiles files(output, path);
  Stage stage = Stage::Cut;
  int status = 1;
  try {
    status = RunStages(path, std::move(read.image), read.frames, options, atlas, files, stage);
  } catch (const SheetRefusal& refusal) {
    Stopped(path, std::string(refusal.what()) + "; nothing written");
  } catch (const std::bad_alloc&) {
    Stopped(path, "not enough memory to " + StageWords(stage));
  }
  const std::vector<std::string> written = files.Written();
  if (reporting.listWritten && !written.empty())
    ReportLine(WrittenLine(written, reporting.folder));
  return status;
}

} // namespace

int RunDriver(const std::vector<std::string>& files, const Options& options)
{
  std::string prefix;
  if (options.outDir) {
    // A path the system cannot follow (a loop of links, a name too long)
    // is said the same way as one it cannot make.
    std::error_code error;
    std::filesystem::create_directories(*options.outDir, error);
    std::error_code statusError;
    if (!std::filesystem::is_directory(*options.outDir, statusError)) {
      ReportLine("cannot make the directory " + Quoted(*options.outDir) + ": " +
                 (error ? error : statusError).message());
      return 1;
    }
    prefix = *options.outDir + "/";
  }

  const GivenAtlas atlas = options.fromAtlas ? ReadGivenAtlas(*options.fromAtlas) : GivenAtlas{};
  Reporting reporting;
  std::error_code error;
  const std::string workingDirectory = std::filesystem::current_path(error).string();
  reporting.listWritten = !options.quiet && (options.outDir || isatty(STDERR_FILENO));
  reporting.folder = options.outDir || error ? prefix : workingDirectory + "/";
  if (!options.outDir && !error)
    reporting.programDirectory = workingDirectory;

  OutputFiles output(prefix);
  std::vector<std::string> inputs = files;
  if (options.fromAtlas)
    inputs.push_back(*options.fromAtlas);
  output.ProtectInputs(inputs);
  int status = 0;
  if (options.jobs > 1) {
    // Progress lines of several sheets would fight over one line.
    EnableProgress(false);
    // The sheets at once take no more than one sheet of the most pixels may.
    SharedMemoryBudget budget(options.cut.limits.pixels * 4);
    status = RunSheetJobs(
        files, options.jobs,
        [&](size_t index, const std::function<void()>& announce) {
          const BudgetShare share(budget);
          return ProcessSheet(files[index], options, atlas, reporting, output, announce);
        },
        [&](size_t index, int32_t number) { return ImageLine(files[index], number); });
  } else {
    EnableProgress(options.progress == Options::Progress::Always ||
                   (options.progress == Options::Progress::WhenTerminal && isatty(STDERR_FILENO)));
    int32_t imageNumber = 0;
    for (const std::string& path : files)
      status = std::max(status, ProcessSheet(path, options, atlas, reporting, output,
                                             [&] { PrintLine(ImageLine(path, ++imageNumber)); }));
  }
  return status;
}
