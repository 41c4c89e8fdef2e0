#include "app/run_driver.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "app/atlas.h"
#include "app/background.h"
#include "app/compose.h"
#include "app/cut.h"
#include "app/grid_cut.h"
#include "app/layout.h"
#include "app/options.h"
#include "app/sheet_files.h"
#include "app/writers.h"
#include "console/dialogue.h"
#include "console/line_sink.h"
#include "console/path_names.h"
#include "console/progress.h"
#include "console/standard_error.h"
#include "console/text_ops.h"
#include "image/image_reader.h"
#include "image/parallel_jobs.h"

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
  StripTally strip(options.pad, options.cut.limits.pixels);
  StartProgress("cutting " + FileNamePart(path));
  const SpriteSink keep = [&](Timg sprite, const PixelRect& box) {
    strip.Add(sprite.w, sprite.h);
    PrintLineBuffered(SpriteLine(box));
    UpdateProgress(sprite.y, sheetHeight);
    sprites.push_back(std::move(sprite));
  };
  if (options.grid.cellWidth > 0) {
    const int64_t dropped = CutGrid(colour, image, options.grid, CutOptionsFor(options, colour), keep);
    image.reset();
    FlushLines();
    EraseProgress();
    if (dropped > 0)
      ReportLine(Quoted(FileNamePart(path)) + ": " + std::to_string(dropped) +
                 (dropped == 1 ? " cell reaches" : " cells reach") + " past the sheet's edge; dropped");
  } else {
    CutSprites(colour, std::move(image), CutOptionsFor(options, colour), keep);
  }
  FlushLines();
  EraseProgress();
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
    WriteSplitFiles(files, base, sprites, colour, options.transparent, options.png);
  if (sheet)
    WritePreview(files, base, std::move(sheet), sprites, colour);

  const std::vector<const AtlasFormat*> formats = AtlasFormatsOf(options);
  for (int32_t page = 0; page < static_cast<int32_t>(layout.pages.size()); ++page) {
    PixmapRef result = ComposeResult(layout, page, sprites, colour);
    if (options.transparent)
      MakeTransparent(colour, *result);
    const std::string pageName = PageName(base, page);
    StartProgress("writing " + pageName + ".png");
    const bool written = WriteResultPng(files, pageName + ".png", *result, options.png);
    EraseProgress();
    if (!written)
      continue;
    result.reset();
    WriteAtlasFiles(files, pageName,
                    DescribeAtlas({base, pageName + ".png", FileNamePart(path), sheetWidth, sheetHeight}, layout,
                                  page, sprites),
                    formats);
  }
  return 0;
}

// The line on standard error for an argument that gives no image, and
// whether it fails the run: a file that cannot be read at all, or an image
// without memory for it, does; a readable file of another kind does not, so
// mixed folders stay usable.
bool ReportUnread(const std::string& path, const ImageRead& read, const Options& options)
{
  using Problem = ImageRead::Problem;
  std::string why;
  switch (read.problem) {
  case Problem::NoSuchFile: why = "no such file"; break;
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

// "Bild "hero.png" (3)": the line that announces image number number.
String ImageLine(const std::string& path, int32_t number)
{
  return u"Bild \"" + ShownName(FileNamePart(path)) + u"\" (" + IntToText(number) + u")";
}

// One argument from reading to writing: 1 when it fails the run, else 0.
// announce is called once the file has turned out to be an image.
int ProcessSheet(const std::string& path, const Options& options, OutputFiles& output,
                 const std::function<void()>& announce)
{
  StartProgress("reading " + FileNamePart(path));
  // The cut works in RGBA: RGB sheets are widened as they are decoded.
  ImageRead read = ReadImage(path, UpdateProgress, RgbLayout::Rgba8888);
  EraseProgress();
  if (!read.image)
    return ReportUnread(path, read, options) ? 1 : 0;
  announce();
  try {
    return CutOneSheet(path, std::move(read.image), options, output);
  } catch (const TResultTooLarge& refusal) {
    FlushLines();
    EraseProgress();
    ReportLine(Quoted(FileNamePart(path)) + ": " + refusal.what() + "; nothing written");
    return 1;
  }
}

// What one sheet printed, kept until the sheets before it are printed.
class SheetLines final : public LineSink {
public:
  void Out(const String& line) override { _lines.push_back({Kind::Out, line, {}}); }
  void Err(std::string_view line) override { _lines.push_back({Kind::Err, {}, std::string(line)}); }
  // The announcing line, numbered when printed.
  void Image() { _lines.push_back({Kind::Image, {}, {}}); }

  // Prints every line in order; imageNumber counts the images so far.
  void Print(const std::string& path, int32_t& imageNumber) const
  {
    for (const Line& line : _lines)
      switch (line.kind) {
      case Kind::Out: PrintLineBuffered(line.text); break;
      case Kind::Err:
        FlushLines();
        ReportLine(line.bytes);
        break;
      case Kind::Image: PrintLine(ImageLine(path, ++imageNumber)); break;
      }
    FlushLines();
  }

private:
  enum class Kind { Out, Err, Image };
  struct Line {
    Kind kind;
    String text;       // Out
    std::string bytes; // Err
  };
  std::vector<Line> _lines;
};

// Whether sheets of these base names may write files of the same name:
// every file of a sheet is named base + "_" + something.
bool NamesMayMeet(const std::string& a, const std::string& b)
{
  const auto startsWith = [](const std::string& text, const std::string& start) {
    return text.size() > start.size() && text.compare(0, start.size(), start) == 0 && text[start.size()] == '_';
  };
  return a == b || startsWith(a, b) || startsWith(b, a);
}

// Processes the sheets jobs at a time. Workers take the next argument when
// free; the calling thread prints each sheet's lines once the sheets before
// it are printed, so the output is the one-at-a-time run's. A sheet whose
// files may be named like an earlier sheet's starts only when that one is
// done, so the earlier sheet wins any clash, as it would one at a time.
int RunJobs(const std::vector<std::string>& files, const Options& options, OutputFiles& output)
{
  struct Sheet {
    std::string base;
    SheetLines lines;
    int status = 0;
    std::exception_ptr failure;
    bool done = false;
  };
  const size_t count = files.size();
  std::vector<Sheet> sheets(count);
  for (size_t i = 0; i < count; ++i)
    sheets[i].base = BaseNamePart(files[i]);

  std::mutex guard;
  std::condition_variable changed;
  size_t next = 0;
  bool stop = false;

  const auto work = [&] {
    // Ending signals go to the printing thread, never to one in the middle
    // of making a temporary file.
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    for (;;) {
      size_t index;
      {
        std::unique_lock lock(guard);
        if (stop || next == count)
          return;
        index = next++;
        changed.wait(lock, [&] {
          for (size_t earlier = 0; earlier < index; ++earlier)
            if (!sheets[earlier].done && NamesMayMeet(sheets[earlier].base, sheets[index].base))
              return false;
          return true;
        });
      }
      Sheet& sheet = sheets[index];
      SetThreadLineSink(&sheet.lines);
      try {
        sheet.status = ProcessSheet(files[index], options, output, [&] { sheet.lines.Image(); });
      } catch (...) {
        sheet.failure = std::current_exception();
      }
      SetThreadLineSink(nullptr);
      {
        const std::lock_guard lock(guard);
        sheet.done = true;
        if (sheet.failure)
          stop = true;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  const size_t threads = std::min<size_t>(static_cast<size_t>(options.jobs), count);
  for (size_t i = 0; i < threads; ++i)
    workers.emplace_back(work);

  int status = 0;
  int32_t imageNumber = 0;
  std::exception_ptr failure;
  for (size_t index = 0; index < count && !failure; ++index) {
    Sheet& sheet = sheets[index];
    {
      std::unique_lock lock(guard);
      changed.wait(lock, [&] { return sheet.done; });
    }
    try {
      sheet.lines.Print(files[index], imageNumber);
    } catch (...) {
      failure = std::current_exception();
    }
    sheet.lines = SheetLines();
    status = std::max(status, sheet.status);
    if (sheet.failure && !failure)
      failure = sheet.failure;
  }
  if (failure) {
    const std::lock_guard lock(guard);
    stop = true;
  }
  for (std::thread& worker : workers)
    worker.join();
  if (failure)
    std::rethrow_exception(failure);
  return status;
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
  output.ProtectInputs(files);
  int status = 0;
  if (options.jobs > 1) {
    // Progress lines of several sheets would fight over one line.
    EnableProgress(false);
    Options shared = options;
    if (shared.png.threads == 0)
      shared.png.threads = std::max(1, ResolveThreads(0) / shared.jobs);
    status = RunJobs(files, shared, output);
  } else {
    EnableProgress(options.progress == Options::Progress::Always ||
                   (options.progress == Options::Progress::WhenTerminal && isatty(STDERR_FILENO)));
    int32_t imageNumber = 0;
    for (const std::string& path : files)
      status = std::max(status, ProcessSheet(path, options, output,
                                             [&] { PrintLine(ImageLine(path, ++imageNumber)); }));
  }
  return output.failed() ? 1 : status;
}
