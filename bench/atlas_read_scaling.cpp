// Reading atlases of many tiny frames, by format and size: each row the
// file's bytes, the frames, the best of three reads in CPU seconds (the
// machine is shared), and the exponent of
// time against bytes from the row before (1 is linear). The largest rows
// reach the size an atlas may have.
//
// Usage: bench_atlas_read_scaling [LARGEST_FRAMES]

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/atlas_read/atlas_read.h"

namespace {

// A frame's place on a sheet of 2 x 2 cells, 4096 to a row.
struct Frame {
  std::string name;
  int64_t x, y;
};

Frame FrameAt(size_t i)
{
  // Frame 5000 lies in column 904 of row 1, so x is 1808 and y is 2.
  return {"f" + std::to_string(i), static_cast<int64_t>(i % 4096) * 2, static_cast<int64_t>(i / 4096) * 2};
}

std::string JsonHash(size_t n)
{
  std::string t = "{\"frames\": {\n";
  for (size_t i = 0; i < n; ++i) {
    const Frame f = FrameAt(i);
    // The separator goes before each entry but the first, since JSON allows no trailing comma. The
    // parentheses make the right-hand side a std::string; without them two character pointers
    // would be added, which does not compile.
    t += (i ? ",\n" : "") + ("\"" + f.name + "\": {\"frame\": {\"x\": " + std::to_string(f.x) +
                               ", \"y\": " + std::to_string(f.y) + ", \"w\": 2, \"h\": 2}}");
  }
  return t + "},\n\"meta\": {\"image\": \"sheet.png\"}}\n";
}

std::string JsonArray(size_t n)
{
  std::string t = "{\"frames\": [\n";
  for (size_t i = 0; i < n; ++i) {
    const Frame f = FrameAt(i);
    t += (i ? ",\n" : "") + ("{\"filename\": \"" + f.name + "\", \"frame\": {\"x\": " + std::to_string(f.x) +
                               ", \"y\": " + std::to_string(f.y) + ", \"w\": 2, \"h\": 2}}");
  }
  return t + "],\n\"meta\": {\"image\": \"sheet.png\"}}\n";
}

std::string Starling(size_t n)
{
  std::string t = "<TextureAtlas imagePath=\"sheet.png\">\n";
  for (size_t i = 0; i < n; ++i) {
    const Frame f = FrameAt(i);
    t += "<SubTexture name=\"" + f.name + "\" x=\"" + std::to_string(f.x) + "\" y=\"" + std::to_string(f.y) +
         "\" width=\"2\" height=\"2\"/>\n";
  }
  return t + "</TextureAtlas>\n";
}

std::string LibGdx(size_t n)
{
  // The size is the same for every n: 4096 cells of 2 pixels make the width of 8192, and that
  // height has room for 4096 rows. The default largest run, 4194304 frames, fills 1024 of them.
  std::string t = "sheet.png\nsize: 8192, 8192\nformat: RGBA8888\nfilter: Nearest, Nearest\nrepeat: none\n";
  for (size_t i = 0; i < n; ++i) {
    const Frame f = FrameAt(i);
    t += f.name + "\n  rotate: false\n  xy: " + std::to_string(f.x) + ", " + std::to_string(f.y) +
         "\n  size: 2, 2\n  orig: 2, 2\n  offset: 0, 0\n  index: -1\n";
  }
  return t;
}

std::string Plain(size_t n)
{
  std::string t;
  for (size_t i = 0; i < n; ++i) {
    const Frame f = FrameAt(i);
    // Frame 1 becomes "f1 = 2 0 2 2": x, y, width, height.
    t += f.name + " = " + std::to_string(f.x) + " " + std::to_string(f.y) + " 2 2\n";
  }
  return t;
}

double SecondsToRead(const std::string& text, size_t frames)
{
  // Higher than a real run takes, so the first run replaces it.
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const std::clock_t start = std::clock();
    const std::vector<GivenAtlasPage> pages = ReadAtlas(text);
    // The clock is read before pages goes out of scope, so freeing the result is not part of the
    // time.
    best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    // A reader that dropped frames would look fast, so a wrong count ends the benchmark instead of
    // giving a row.
    if (pages.at(0).rects.size() != frames)
      std::abort();
  }
  return best;
}

} // namespace

int main(int argc, char** argv)
{
  // An argument below 16384, or one that is not a number and so reads as 0, leaves just the
  // table's heading.
  const size_t largest = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : size_t{1} << 22;
  const std::pair<const char*, std::function<std::string(size_t)>> formats[] = {
      {"JSON hash", JsonHash}, {"JSON array", JsonArray}, {"Starling XML", Starling},
      {"libGDX", LibGdx},      {"plain text", Plain}};
  std::printf("| format | frames | MB | s | MB/s | exponent |\n| --- | ---: | ---: | ---: | ---: | ---: |\n");
  for (const auto& [name, write] : formats) {
    // Reset for each format, so its first row has no exponent and no format is compared with
    // another.
    double lastBytes = 0, lastSeconds = 0;
    // By default the sizes are 16384, 65536, 262144, 1048576 and 4194304 frames.
    for (size_t frames = 16384; frames <= largest; frames *= 4) {
      // Built before the clock starts, so writing the text costs the measurement nothing.
      const std::string text = write(frames);
      if (text.size() > static_cast<size_t>(MAX_ATLAS_BYTES))
        break;
      const double seconds = SecondsToRead(text, frames), bytes = static_cast<double>(text.size());
      char exponent[16] = "";
      // With four times the bytes, four times the seconds gives 1 and sixteen times gives 2.
      if (lastBytes > 0)
        std::snprintf(exponent, sizeof exponent, "%.2f", std::log(seconds / lastSeconds) / std::log(bytes / lastBytes));
      std::printf("| %s | %zu | %.1f | %.3f | %.0f | %s |\n", name, frames, bytes / 1e6, seconds,
                  bytes / 1e6 / seconds, exponent);
      // Shows each row as soon as it is measured, even when the output goes to a pipe or file.
      std::fflush(stdout);
      lastBytes = bytes, lastSeconds = seconds;
    }
  }
}
