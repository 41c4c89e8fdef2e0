#include "app/run_driver.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>

#include "core/atlas/atlas.h"
#include "core/layout/result_limit.h"
#include "app/background_dialogue.h"
#include "app/options.h"
#include "app/output_files.h"
#include "app/sheet_jobs.h"
#include "core/pipeline/sheet_pipeline.h"
#include "app/tool_sheet_sink.h"
#include "console/dialogue.h"
#include "core/pipeline/path_names.h"
#include "console/progress.h"
#include "console/standard_error.h"
#include "console/text_ops.h"
#include "image/read/image_reader.h"
#include "image/parallel_jobs.h"
#include "image/shared_budget.h"

namespace {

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
  // Read straight into one string: the file may be hundreds of megabytes.
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  text.resize(static_cast<size_t>(in.gcount()));
  try {
    atlas.pages = ReadAtlas(text);
  } catch (const AtlasError& refusal) {
    atlas.error = named + refusal.what();
  }
  return atlas;
}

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


std::string StageWords(SheetStage stage)
{
  switch (stage) {
  case SheetStage::Cut: return "cut it; nothing written";
  case SheetStage::LayOut: return "lay it out; nothing written";
  case SheetStage::Compose: return "compose its result; nothing more written";
  case SheetStage::Write: return "write its files; nothing more written";
  }
  return {};
}

// A read image made ready for the pipeline: its background chosen (asked
// for on the console unless given) and, with --from-atlas, its page of the
// atlas found. name is what its frames call the sheet (empty: its file
// name). Raises SheetRefusal when the atlas cannot be used for it.
SheetInput InputOf(const std::string& path, const std::string& name, ImageRead& read, const Options& options,
                   const GivenAtlas& atlas)
{
  SheetInput input;
  input.path = path;
  input.name = name;
  input.image = std::move(read.image);
  input.frames = read.frames;
  input.colour = ChooseBackground(options.background, *input.image, FileNamePart(path), options.quiet);
  StartProgress("cutting " + FileNamePart(path));
  if (options.fromAtlas) {
    if (!atlas.error.empty())
      throw SheetRefusal(atlas.error);
    input.atlasName = *options.fromAtlas;
    try {
      input.atlasPage = &PageForSheet(atlas.pages, FileNamePart(path));
    } catch (const AtlasError& refusal) {
      throw SheetRefusal("atlas " + Quoted(*options.fromAtlas) + ": " + refusal.what());
    }
  }
  return input;
}

// The stages for one image after it is announced. Gives 1 when a file of
// the sheet could not be written, else 0; a sheet that cannot be processed
// raises SheetRefusal (or std::bad_alloc), with stage telling how far it
// came.
int RunStages(const std::string& path, ImageRead& read, const Options& options, const GivenAtlas& atlas,
              SheetFiles& files, SheetStage& stage)
{
  stage = SheetStage::Cut;
  SheetInput input = InputOf(path, {}, read, options, atlas);
  ToolSheetSink sink(path, options, files);
  return RunSheetPipeline(std::move(input), options, sink, stage) ? 0 : 1;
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

// Reads one argument and, once it turns out to be an image, calls announce
// and says how many frames an animation gave. Gives the image, or nothing
// with status set to 1 when the argument fails the run.
std::optional<ImageRead> ReadAnnounced(const std::string& path, const Options& options, const Reporting& reporting,
                                       const std::function<void()>& announce, int& status)
{
  StartProgress("reading " + FileNamePart(path));
  // The cut works in RGBA: RGB sheets are widened as they are decoded.
  ImageRead read =
      ReadImage(path, UpdateProgress, RgbLayout::Rgba8888, options.cut.limits.pixels, !options.firstFrame);
  if (!read.image) {
    EraseProgress();
    status = ReportUnread(path, read, options, reporting) ? 1 : 0;
    return std::nullopt;
  }
  FinishProgress();
  announce();
  if (read.frames.frameWidth > 0 && !options.quiet)
    ReportLine(Quoted(FileNamePart(path)) + ": " + std::to_string(read.frames.durationsMs.size()) +
               " frames read, laid left to right");
  return read;
}

// The line that lists what a sheet (or an atlas) wrote, where it is shown.
void ReportWritten(const SheetFiles& files, const Reporting& reporting)
{
  files.ReportFailure();
  const std::vector<std::string> written = files.Written();
  if (reporting.listWritten && !written.empty())
    ReportLine(WrittenLine(written, reporting.folder));
}

// One argument from reading to writing: 1 when it fails the run, else 0.
// announce is called once the file has turned out to be an image.
int ProcessSheet(const std::string& path, const Options& options, const GivenAtlas& atlas, const Reporting& reporting,
                 OutputFiles& output,
                 const std::function<void()>& announce)
{
  int status = 0;
  std::optional<ImageRead> read = ReadAnnounced(path, options, reporting, announce, status);
  if (!read)
    return status;
  // Whatever stops a sheet ends it the same way: one line naming it, status
  // 1, and the next sheet goes on.
  SheetFiles files(output, path);
  SheetStage stage = SheetStage::Cut;
  status = 1;
  try {
    status = RunStages(path, *read, options, atlas, files, stage);
  } catch (const SheetRefusal& refusal) {
    Stopped(path, std::string(refusal.what()) + "; nothing written");
  } catch (const std::bad_alloc&) {
    Stopped(path, "not enough memory to " + StageWords(stage));
  }
  ReportWritten(files, reporting);
  return status;
}

// An input of --atlas: a file named on the command line, or found in a
// folder named there, with the name its frames take.
struct AtlasInput {
  std::string path;
  std::string name; // empty: the file's name without its extension
};

// The files below folder, in sorted path order, hidden ones (and all below
// a hidden folder) passed over; each named by its path below the folder
// without its extension.
std::vector<AtlasInput> FilesBelow(const std::string& folder, int& status)
{
  namespace fs = std::filesystem;
  std::vector<AtlasInput> found;
  std::error_code error;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const std::string leaf = walk->path().filename().string();
    if (!leaf.empty() && leaf[0] == '.') {
      if (walk->is_directory(error))
        walk.disable_recursion_pending();
      continue;
    }
    if (walk->is_directory(error))
      continue;
    const std::string below = walk->path().lexically_relative(folder).generic_string();
    std::string name = below;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > name.rfind('/') + 1)
      name.resize(dot);
    found.push_back({walk->path().string(), name});
  }
  if (error) {
    ReportLine(Quoted(folder) + ": cannot be read: " + error.message() + "; skipped");
    status = 1;
  }
  std::sort(found.begin(), found.end(), [](const AtlasInput& a, const AtlasInput& b) { return a.name < b.name; });
  return found;
}

// What the inputs of one atlas have given so far, shared by the workers of
// --jobs: their frames count together against the limits on one result.
struct AtlasTally {
  std::atomic<int64_t> pixels{0}, sprites{0};
  // The first input past a limit, once one is; the inputs after it are
  // not cut.
  std::atomic<bool> over{false};
  std::mutex guard;
  std::string overWords;
};

// One input of --atlas read and cut, its sprite lines printed as for any
// sheet: cut holds it when it gives frames. Gives the input's status.
int CutAtlasInput(const AtlasInput& input, const Options& options, const GivenAtlas& atlas,
                  const Reporting& reporting, OutputFiles& output, const std::function<void()>& announce,
                  AtlasTally& tally, std::optional<CutInput>& cut)
{
  if (tally.over)
    return 1;
  int status = 0;
  std::optional<ImageRead> read = ReadAnnounced(input.path, options, reporting, announce, status);
  if (!read)
    return status;
  SheetFiles files(output, input.path);
  SheetStage stage = SheetStage::Cut;
  try {
    SheetInput sheet = InputOf(input.path, input.name, *read, options, atlas);
    ToolSheetSink sink(input.path, options, files);
    CutInput one = CutSheet(std::move(sheet), options, sink, stage);
    if (one.sprites.empty()) {
      sink.Note(SheetNote::NoSprites, "no sprites");
      return 0;
    }
    int64_t pixels = 0;
    for (const Sprite& sprite : one.sprites)
      pixels += int64_t{sprite.w} * sprite.h;
    const int64_t allPixels = tally.pixels += pixels;
    const int64_t allSprites = tally.sprites += static_cast<int64_t>(one.sprites.size());
    const ResultLimits& limits = options.cut.limits;
    if (allPixels > limits.pixels || allSprites > limits.sprites) {
      const std::lock_guard lock(tally.guard);
      if (!tally.over.exchange(true))
        tally.overWords = std::string(allPixels > limits.pixels
                                          ? ResultTooLarge::Pixels(allPixels, limits.pixels).what()
                                          : ResultTooLarge::Sprites(allSprites, limits.sprites).what()) +
                          " with " + Quoted(FileNamePart(input.path));
      return 1;
    }
    cut = std::move(one);
  } catch (const SheetRefusal& refusal) {
    Stopped(input.path, std::string(refusal.what()) + "; left out of the atlas");
    status = 1;
  } catch (const std::bad_alloc&) {
    Stopped(input.path, "not enough memory to " + StageWords(stage));
    status = 1;
  }
  return status;
}

// --atlas: every input read and cut (jobs at a time with --jobs, their
// lines in order all the same), then all their frames laid out as one
// atlas. Gives the run's status.
int MakeAtlas(const std::vector<std::string>& args, const Options& options, const GivenAtlas& atlas,
              const Reporting& reporting, OutputFiles& output)
{
  int status = 0;
  std::vector<AtlasInput> inputs;
  for (const std::string& arg : args) {
    std::error_code error;
    if (std::filesystem::is_directory(arg, error)) {
      std::vector<AtlasInput> below = FilesBelow(arg, status);
      inputs.insert(inputs.end(), below.begin(), below.end());
    } else {
      inputs.push_back({arg, {}});
    }
  }
  std::vector<std::string> paths;
  for (const AtlasInput& input : inputs)
    paths.push_back(input.path);
  std::vector<std::optional<CutInput>> cuts(inputs.size());
  AtlasTally tally;
  if (options.jobs > 1) {
    EnableProgress(false);
    SharedMemoryBudget budget(options.cut.limits.pixels * 4);
    status = std::max(status, RunSheetJobs(
                                  paths, options.jobs,
                                  [&](size_t i, const std::function<void()>& announce) {
                                    const BudgetShare share(budget);
                                    return CutAtlasInput(inputs[i], options, atlas, reporting, output, announce,
                                                         tally, cuts[i]);
                                  },
                                  [&](size_t i, int32_t number) { return ImageLine(paths[i], number); }));
  } else {
    EnableProgress(options.progress == Options::Progress::Always ||
                   (options.progress == Options::Progress::WhenTerminal && isatty(STDERR_FILENO)));
    int32_t imageNumber = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
      status = std::max(status, CutAtlasInput(inputs[i], options, atlas, reporting, output,
                                              [&] { PrintLine(ImageLine(paths[i], ++imageNumber)); }, tally,
                                              cuts[i]));
  }
  const std::string& name = *options.atlas;
  if (tally.over) {
    Stopped(name, tally.overWords + "; nothing written");
    return 1;
  }
  std::vector<CutInput> cut;
  for (std::optional<CutInput>& one : cuts)
    if (one)
      cut.push_back(std::move(*one));
  cuts.clear();
  if (cut.empty()) {
    ReportLine(Quoted(name) + ": no frames; nothing written");
    return status;
  }
  SheetFiles files(output, name);
  SheetStage stage = SheetStage::LayOut;
  try {
    ToolSheetSink sink(name, options, files);
    if (!MakePages(std::move(cut), {name, true}, options, sink, stage))
      status = 1;
  } catch (const SheetRefusal& refusal) {
    Stopped(name, std::string(refusal.what()) + "; nothing written");
    status = 1;
  } catch (const std::bad_alloc&) {
    Stopped(name, "not enough memory to " + StageWords(stage));
    status = 1;
  }
  ReportWritten(files, reporting);
  return status;
}

} // namespace

int RunDriver(const std::vector<std::string>& files, const Options& given)
{
  Options options = given;
  // Sheets side by side share the cores: each result is compressed on its
  // share of them unless --threads says otherwise.
  if (options.jobs > 1 && options.png.threads == 0 && !options.atlas)
    options.png.threads = std::max(1, ResolveThreads(0) / options.jobs);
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
  if (options.atlas) {
    status = MakeAtlas(files, options, atlas, reporting, output);
  } else if (options.jobs > 1) {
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
