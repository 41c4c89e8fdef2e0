/*
 * Runs one sheet through the pipeline and gathers its results into a SheetRun. RunSheet finds the
 * background first, then hands the pipeline a sink that sorts what it receives into images, extras
 * and files. The sink holds references to the run and the progress callback, so both must outlive
 * it.
 */
#include "web/src/sheet_run.h"

#include "core/background/background.h"

namespace {

// Keeps what the pipeline makes in the run.
class PageSheetSink : public SheetSink {
public:
  PageSheetSink(SheetRun& run, const std::function<void(int64_t, int64_t)>& progress, int32_t rows)
      : _run(run), _progress(progress), _rows(rows)
  {
  }

  void Sprite(const PixelRect&, int32_t done, int32_t rows) override { _progress(done, rows); }
  // Reports the full height as done, whatever row the last sprite reported.
  void CutDone() override { _progress(_rows, _rows); }
  void Note(SheetNote kind, const std::string& words) override
  {
    if (kind == SheetNote::Grid)
      _run.gridLine = words;
    else if (kind == SheetNote::CellsDropped)
      _run.droppedLine = words;
  }
  bool WantsWholeAtlas() const override { return true; }
  // The atlas reads its frames from the run, which ends here: the page
  // keeps them itself.
  void WholeAtlas(const Atlas& atlas) override
  {
    _run.atlas = atlas;
    _run.atlas.frames = atlas.frames.Held();
  }

  bool SpriteImage(const std::string& name, const PixmapRef& pixels) override
  {
    _run.extras.emplace_back(name, pixels);
    return true;
  }
  bool Preview(const std::string& name, const PixmapRef& pixels) override
  {
    _run.extras.emplace_back(name, pixels);
    return true;
  }
  bool Page(const std::string& name, const PixmapRef& pixels) override
  {
    _run.images.emplace_back(name, pixels);
    return true;
  }
  bool AtlasFile(const std::string& name, const AtlasFormat& format, const Atlas& atlas) override
  {
    // The text is made during the call, so the run keeps a string and no reference to atlas.
    _run.files.emplace_back(name, WholeText(format.write, atlas));
    return true;
  }

private:
  SheetRun& _run;
  const std::function<void(int64_t, int64_t)>& _progress;
  int32_t _rows;
};

} // namespace

SheetRun RunSheet(const std::string& fileName, PixmapRef image, const SheetSettings& settings,
                  const std::function<void(int64_t, int64_t)>& progress, SheetStage& stage)
{
  // Set before the background search, so that running out of memory there counts as part of the
  // cut.
  stage = SheetStage::Cut;
  SheetRun run;
  // The background and, below, the height must be read before image is moved into input.
  run.background = FindBackground(settings.background, *image);
  SheetSettings sheet = settings;
  // A sheet in the page is one still image.
  sheet.grid.frames = false;
  PageSheetSink sink(run, progress, image->height);
  SheetInput input;
  input.path = fileName;
  input.image = std::move(image);
  input.colour = run.background;
  RunSheetPipeline(std::move(input), sheet, sink, stage);
  return run;
}
