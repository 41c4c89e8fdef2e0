#include "web/src/sheet_run.h"

#include <algorithm>

#include "app/background.h"
#include "app/content_rule.h"
#include "app/frame_plan.h"
#include "app/grid_detect.h"
#include "app/compose.h"
#include "app/result_limit.h"
#include "console/path_names.h"

namespace {

std::string GridWords(const GridOptions& grid)
{
  const auto pair = [](int32_t a, int32_t b, const char* between) {
    return std::to_string(a) + between + std::to_string(b);
  };
  return "grid " + pair(grid.cellWidth, grid.cellHeight, "x") + ", offset " + pair(grid.offsetX, grid.offsetY, ",") +
         ", gap " + pair(grid.gapX, grid.gapY, ",");
}

// The formats asked for, in the table's order, each once, as the tool
// writes them.
std::vector<const AtlasFormat*> FormatsOf(const std::vector<std::string>& names)
{
  std::vector<const AtlasFormat*> formats;
  for (const AtlasFormat& f : AtlasFormats())
    if (std::find(names.begin(), names.end(), f.name) != names.end())
      formats.push_back(&f);
  return formats;
}

void AddAtlasFiles(SheetRun& run, const std::string& pageName, const Atlas& atlas,
                   const std::vector<const AtlasFormat*>& formats)
{
  for (const AtlasFormat* format : formats)
    run.files.emplace_back(pageName + format->ending, format->write(atlas));
}

} // namespace

SheetRun RunSheet(const std::string& fileName, PixmapRef image, const PageSettings& settings,
                  const std::function<void(int64_t, int64_t)>& progress, RunStage& stage)
{
  stage = RunStage::Cut;
  SheetRun run;
  const std::optional<BackgroundChoice> choice = ParseBackgroundChoice(settings.background);
  if (!choice || choice->rule == BackgroundChoice::Rule::Ask)
    throw SheetRefusal("the background is R,G,B, #RRGGBB, #RRGGBBAA, transparent, auto or topleft");
  run.background = FindBackground(*choice, *image);
  const int32_t sheetWidth = image->width, sheetHeight = image->height;

  std::vector<Sprite> sprites;
  StripTally strip(settings.pad, settings.cut.limits.pixels);
  const SpriteSink keep = [&](Sprite sprite, const PixelRect&) {
    strip.Add(sprite.w, sprite.h);
    progress(std::max(sprite.y, 0), sheetHeight);
    sprites.push_back(std::move(sprite));
  };
  const CutOptions contentRule = ContentRuleFor(*choice, run.background, settings.cut);
  GridOptions grid = settings.grid;
  grid.frames = false; // a sheet in the page is one still image
  if (grid.detect) {
    if (image->format != FORMAT_RGBA8888)
      image = image->Convert(FORMAT_RGBA8888);
    grid.detect = false;
    const bool found =
        DetectGrid(*image, ContentRule(run.background, contentRule.alphaThreshold, contentRule.tolerance), grid);
    run.gridLine = found ? GridWords(grid) : "no grid found; cut as groups";
  }
  if (HasGrid(grid))
    run.dropped = CutGrid(run.background, std::move(image), grid, contentRule, keep);
  else
    CutSprites(run.background, std::move(image), contentRule, keep);
  image.reset();
  progress(sheetHeight, sheetHeight);
  if (sprites.empty())
    return run;

  stage = RunStage::LayOut;
  const std::string base = BaseNamePart(fileName);
  const FramePlan plan = PlanFrames(
      base, sprites, {false, HasGrid(grid), nullptr, settings.animations, settings.animationNames, settings.fps});
  LayoutOptions layoutOptions = settings.layout;
  layoutOptions.gap = settings.pad;
  const Layout layout = LayOut(SizesOf(sprites), layoutOptions);
  const int32_t pages = static_cast<int32_t>(layout.pages.size());

  // As the tool: formats that hold every page in one file do so when
  // animations span pages; otherwise each writes a file per page.
  const bool onePerSheet = settings.animations && pages > 1;
  std::vector<const AtlasFormat*> perPage, perSheet;
  for (const AtlasFormat* format : FormatsOf(settings.formats)) {
    if (format->pages == AtlasFormat::Pages::OnlyOne && pages > 1)
      throw SheetRefusal(std::string("--format ") + format->name + " holds one page, and the sprites need " +
                         std::to_string(pages) + " (see --max-size)");
    (onePerSheet && format->pages == AtlasFormat::Pages::All ? perSheet : perPage).push_back(format);
  }

  const AtlasSource source{base, FileNamePart(fileName), sheetWidth, sheetHeight, TextureFilter::Nearest};
  run.atlas = DescribeAtlas(source, layout, 0, pages, sprites, plan);
  for (int32_t page = 0; page < pages; ++page) {
    stage = RunStage::Compose;
    const std::string pageName = PageName(base, page);
    run.images.emplace_back(pageName + ".png", ComposeResult(layout, page, sprites, run.background));
    AddAtlasFiles(run, pageName, DescribeAtlas(source, layout, page, 1, sprites, plan), perPage);
  }
  if (!perSheet.empty())
    AddAtlasFiles(run, PageName(base, 0), DescribeAtlas(source, layout, 0, pages, sprites, plan), perSheet);
  return run;
}
