// What --grid auto costs against the cut of the same sheet: square sheets
// with one shape in every 32 x 32 cell, and the long strip the tool makes
// of the largest one's sprites (one row of sprites, thousands of times
// wider than high). The detector should cost about the same per sheet
// pixel on every size and shape.
//
// Usage: bench_grid_detect_cost [SIDE...]   (default 1024 2048 4096)
// The table, in Markdown, goes to standard output.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/compose/compose.h"
#include "core/cut/cut.h"
#include "core/cut/grid_detect.h"
#include "core/layout/layout.h"
#include "bench/sheet_art.h"

namespace {

constexpr int32_t CELL = 32;
constexpr int RUNS = 5;

PixmapRef ToPixmap(const Canvas& canvas)
{
  PixmapRef pixmap = Pixmap::Create(canvas.width, canvas.height, FORMAT_RGBA8888, 4);
  for (int32_t y = 0; y < canvas.height; ++y)
    std::memcpy(pixmap->PixelPtr(0, y), canvas.Pixel(0, y), static_cast<size_t>(canvas.width) * 4);
  return pixmap;
}

double CpuSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Row(const std::string& name, const Pixmap& sheet)
{
  const ContentRule rule(BACKGROUND_ARGB, -1, 0);
  std::vector<double> detect, cut;
  std::string found = "none";
  for (int i = 0; i < RUNS; ++i) {
    GridOptions grid;
    double start = CpuSeconds();
    if (DetectGrid(sheet, rule, grid))
      found = std::to_string(grid.cellWidth) + "x" + std::to_string(grid.cellHeight);
    detect.push_back(CpuSeconds() - start);
    PixmapRef copy = sheet.Copy();
    start = CpuSeconds();
    CutSprites(BACKGROUND_ARGB, std::move(copy), CutOptions{});
    cut.push_back(CpuSeconds() - start);
  }
  const double pixels = double(sheet.width) * sheet.height;
  std::printf("| %s | %d × %d | %s | %.1f | %.2f | %.1f | %.2f |\n", name.c_str(), sheet.width, sheet.height,
              found.c_str(), Median(detect) * 1e3, Median(detect) * 1e9 / pixels, Median(cut) * 1e3,
              Median(detect) / Median(cut));
}

} // namespace

int main(int argc, char** argv)
{
  std::vector<int32_t> sides = {1024, 2048, 4096};
  if (argc > 1) {
    sides.clear();
    for (int i = 1; i < argc; ++i)
      sides.push_back(std::atoi(argv[i]));
  }
  std::printf("| sheet | size | grid found | detect CPU ms | detect ns per pixel | cut CPU ms | detect vs cut |\n");
  std::printf("| --- | ---: | --- | ---: | ---: | ---: | ---: |\n");
  PixmapRef largest;
  for (const int32_t side : sides) {
    largest = ToPixmap(DrawCellSheet(side, CELL, static_cast<uint64_t>(side)));
    Row("square", *largest);
  }
  std::vector<Sprite> sprites = CutSprites(BACKGROUND_ARGB, largest->Copy());
  const PixmapRef strip = ComposeResult(LayOut(SizesOf(sprites), {}), 0, sprites, BACKGROUND_ARGB);
  Row("strip of its sprites", *strip);
  return 0;
}
