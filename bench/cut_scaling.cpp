// The cut loop alone, everything between decode and encode: cutting every
// sprite out (trims, flood fills, copies, erasing), assembling the strip and
// trimming it. Square RGBA sheets of 1024 to 8192 pixels a side carry one
// shape in every 32 x 32 cell, so the sprite count grows with the area; a
// loop that scales linearly costs the same per sheet pixel at every size.
//
// The cut loop prints one line per sprite on standard output: run with
// standard output sent to /dev/null. The table, in Markdown, goes to
// standard error.
//
// Every sheet is cut in each mode: the default, --exact, --merge 0, both,
// and a --grid of the sheet's own cells.
//
// Usage: bench_cut_scaling [SIDE...]   (default 1024 2048 4096 8192)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/compose/compose.h"
#include "core/cut/cut.h"
#include "core/cut/grid_cut.h"
#include "core/layout/layout.h"
#include "bench/sheet_art.h"

namespace {

constexpr int32_t CELL = 32;

PixmapRef ToPixmap(const Canvas& canvas)
{
  PixmapRef pixmap = Pixmap::Create(canvas.width, canvas.height, FORMAT_RGBA8888, 4);
  for (int32_t y = 0; y < canvas.height; ++y)
    std::memcpy(pixmap->PixelPtr(0, y), canvas.Pixel(0, y), static_cast<size_t>(canvas.width) * 4);
  return pixmap;
}

// Fewer runs for the big sheets, but enough for a steady median: how fast
// fresh memory arrives varies from run to run on some machines.
int32_t RunsFor(int32_t side)
{
  return side <= 2048 ? 11 : 7;
}

struct Run {
  double cut = 0;      // seconds in CutSprites
  double assemble = 0; // seconds laying out and composing the strip
  double cpu = 0;      // processor seconds for both; wall time suffers when others share the machine
  int64_t sprites = 0;
  int32_t stripWidth = 0, stripHeight = 0;
};

double CpuSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Mode {
  const char* name;
  CutOptions cut;
  bool grid = false;
};

// Cut options with exact and merge set, the rest as default (designated
// initialisers that skip a member are refused by -Wextra -Werror).
CutOptions ExactMerge(bool exact, int32_t merge)
{
  CutOptions cut;
  cut.exact = exact;
  cut.merge = merge;
  return cut;
}

const Mode MODES[] = {
    {"default", {}},
    {"--exact", ExactMerge(true, -1)},
    {"--merge 0", ExactMerge(false, 0)},
    {"--exact --merge 0", ExactMerge(true, 0)},
    {"--grid 32x32", {}, true},
};

Run CutOnce(const Pixmap& pristine, const Mode& mode)
{
  using Clock = std::chrono::steady_clock;
  PixmapRef sheet = pristine.Copy(); // not timed: the loop erases its sheet
  Run run;
  const double cpuStart = CpuSeconds();
  const auto start = Clock::now();
  std::vector<Sprite> sprites;
  if (mode.grid)
    CutGrid(BACKGROUND_ARGB, sheet, {.cellWidth = CELL, .cellHeight = CELL}, mode.cut,
            [&](Sprite sprite, const PixelRect&) { sprites.push_back(std::move(sprite)); });
  else
    sprites = CutSprites(BACKGROUND_ARGB, std::move(sheet), mode.cut);
  const auto cut = Clock::now();
  run.sprites = static_cast<int64_t>(sprites.size());
  const PixmapRef strip = ComposeResult(LayOut(SizesOf(sprites), {}), 0, sprites, BACKGROUND_ARGB);
  const auto stop = Clock::now();
  run.cpu = CpuSeconds() - cpuStart;
  run.cut = std::chrono::duration<double>(cut - start).count();
  run.assemble = std::chrono::duration<double>(stop - cut).count();
  run.stripWidth = strip->width;
  run.stripHeight = strip->height;
  return run;
}

// Every run happens in a child process forked for it. The tool cuts one
// sheet per process, so all the memory it cuts into is fresh; in one long
// process the small sheets would reuse heap memory that earlier runs had
// already faulted in, which makes them look cheaper than they are.
Run CutInChild(const Pixmap& pristine, const Mode& mode)
{
  int channel[2];
  if (pipe(channel) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0)
    throw std::runtime_error("fork failed");
  if (child == 0) {
    close(channel[0]);
    const Run run = CutOnce(pristine, mode);
    const bool sent = write(channel[1], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  Run run;
  const bool received = read(channel[0], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("a run failed");
  return run;
}

double Median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
  std::vector<int32_t> sides = {1024, 2048, 4096, 8192};
  if (argc > 1) {
    sides.clear();
    for (int i = 1; i < argc; ++i)
      sides.push_back(std::atoi(argv[i]));
  }

  std::fprintf(stderr, "| mode | sheet | sprites | strip | runs | cut ms | assembly ms | total ms | CPU ms | ns per sheet pixel | vs first | cut vs default |\n");
  std::fprintf(stderr, "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
  double first = 0;
  for (const int32_t side : sides) {
    const PixmapRef pristine = ToPixmap(DrawCellSheet(side, CELL, static_cast<uint64_t>(side)));
    double defaultCut = 0;
    for (const Mode& mode : MODES) {
      std::vector<double> cut, assemble, total, cpu;
      Run run;
      for (int32_t i = 0; i < RunsFor(side); ++i) {
        run = CutInChild(*pristine, mode);
        cut.push_back(run.cut);
        assemble.push_back(run.assemble);
        total.push_back(run.cut + run.assemble);
        cpu.push_back(run.cpu);
      }
      const double perPixel = Median(total) * 1e9 / (double(side) * side);
      if (first == 0)
        first = perPixel;
      if (defaultCut == 0)
        defaultCut = Median(cut);
      std::fprintf(stderr, "| %s | %d² | %lld | %d × %d | %zu | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f |\n",
                   mode.name, side, static_cast<long long>(run.sprites), run.stripWidth, run.stripHeight, total.size(),
                   Median(cut) * 1e3, Median(assemble) * 1e3, Median(total) * 1e3, Median(cpu) * 1e3, perPixel,
                   perPixel / first, Median(cut) / defaultCut);
    }
  }
  return 0;
}
