// Palette PNGs against RGBA ones: each image (a PNG file, decoded to RGBA
// by libpng) written in memory by the tool's writer as RGBA and with the
// palette allowed, at the default and fast compressions; the median
// wall-clock seconds of several runs, the file's bytes, and whether libpng
// decodes every file to the image's pixels. Prints one Markdown table row
// per image.
//
// Usage: bench_palette_png RUNS IMAGE.png...

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "image/write/png_writer.h"

namespace {

// Collects the encoded file in memory, so no disk access enters the timings. Write takes all bytes
// offered and returns the full count, so the writer never sees a short write.
class MemorySink : public IoStream {
public:
  std::vector<uint8_t> bytes;
  int32_t Write(const void* buffer, int32_t count) override
  {
    const auto* data = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), data, data + count);
    return count;
  }
};

// A decoded picture: rows of R, G, B, A bytes, top to bottom, with no padding between them.
struct Rgba {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// With fromFile set it reads path and ignores data and size; otherwise path is ignored. After a
// failure, out may already hold the new size and incomplete pixels.
bool Decode(const void* data, size_t size, bool fromFile, const char* path, Rgba& out)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!(fromFile ? png_image_begin_read_from_file(&image, path) : png_image_begin_read_from_memory(&image, data, size)))
    return false;
  // Must be set before PNG_IMAGE_SIZE, which depends on it: at 4 bytes a pixel, a 10 × 3 image
  // needs 120 bytes.
  image.format = PNG_FORMAT_RGBA;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
}

struct Timing {
  double seconds = 0;
  size_t bytes = 0;
  bool same = false;
};

// Needs runs to be at least 1, or there is no median to take. The check decodes only the last
// run's file, outside the timed part; a failed encoding ends the whole program.
Timing Measure(int runs, const Pixmap& pixmap, const Rgba& original, PngWriteSettings settings)
{
  std::vector<double> times;
  MemorySink sink;
  for (int run = 0; run < runs; ++run) {
    // Without this, each run would append its file to the previous one. The capacity stays, so
    // later runs rarely reallocate.
    sink.bytes.clear();
    const auto start = std::chrono::steady_clock::now();
    if (!WritePng(pixmap, sink, settings)) {
      std::fprintf(stderr, "encoding failed\n");
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  Rgba decoded;
  // The sides are compared as well because equal bytes don't prove an equal shape: 2 × 8 and 4 × 4
  // both take 64.
  const bool same = Decode(sink.bytes.data(), sink.bytes.size(), false, nullptr, decoded) &&
                    decoded.width == original.width && decoded.height == original.height &&
                    decoded.pixels == original.pixels;
  // Five runs give the third fastest; four give the slower of the middle two, not their mean.
  return {times[times.size() / 2], sink.bytes.size(), same};
}

// The directory goes first, so a dot in it can't cut the name: "v1.2/a.b.png" gives "a.b".
std::string Name(const std::string& path)
{
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.substr(0, name.rfind('.'));
}

// Counts distinct RGBA values, so the same colour at two alphas counts twice. Stops at the 257th,
// as a PNG palette holds at most 256.
std::string Colours(const Rgba& image)
{
  std::unordered_set<uint32_t> colours;
  for (size_t i = 0; i < image.pixels.size() && colours.size() <= 256; i += 4) {
    uint32_t word;
    std::memcpy(&word, &image.pixels[i], 4);
    colours.insert(word);
  }
  return colours.size() > 256 ? "> 256" : std::to_string(colours.size());
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_palette_png RUNS IMAGE.png...\n");
    return 2;
  }
  // atoi gives 0 for text that is no number, which becomes one run.
  const int runs = std::max(1, std::atoi(argv[1]));
  std::printf("| image | size | colours | RGBA bytes | auto bytes | bytes / RGBA | RGBA s | auto s | time / RGBA | "
              "fast RGBA bytes | fast auto bytes | bytes / RGBA | fast RGBA s | fast auto s | time / RGBA | "
              "same pixels |\n");
  std::printf("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | "
              "---: | --- |\n");
  for (int i = 2; i < argc; ++i) {
    Rgba image;
    if (!Decode(nullptr, 0, true, argv[i], image)) {
      std::fprintf(stderr, "cannot decode %s\n", argv[i]);
      return 1;
    }
    const PixmapRef pixmap =
        Pixmap::CreateStatic(image.pixels.data(), static_cast<int32_t>(image.width),
                             static_cast<int32_t>(image.height), int64_t{image.width} * 4, FORMAT_RGBA8888);
    // Within each pair only the palette flag differs, so a ratio shows its effect alone.
    PngWriteSettings rgba, palette;
    palette.palette = true;
    PngWriteSettings fastRgba = rgba, fastPalette = palette;
    fastRgba.compression = fastPalette.compression = PngCompression::FAST;
    const Timing a = Measure(runs, *pixmap, image, rgba), p = Measure(runs, *pixmap, image, palette);
    const Timing fa = Measure(runs, *pixmap, image, fastRgba), fp = Measure(runs, *pixmap, image, fastPalette);
    // Size of x relative to y: 0.25 means a quarter of the bytes.
    const auto bytes = [](const Timing& x, const Timing& y) { return static_cast<double>(x.bytes) / static_cast<double>(y.bytes); };
    std::printf("| %s | %u × %u | %s | %zu | %zu | %.3f | %.4f | %.4f | %.2f | %zu | %zu | %.3f | %.4f | %.4f | %.2f | %s |\n",
                Name(argv[i]).c_str(), image.width, image.height, Colours(image).c_str(), a.bytes, p.bytes,
                bytes(p, a), a.seconds, p.seconds, p.seconds / a.seconds, fa.bytes, fp.bytes, bytes(fp, fa),
                fa.seconds, fp.seconds, fp.seconds / fa.seconds,
                a.same && p.same && fa.same && fp.same ? "yes" : "no");
    // Shows each finished row at once, even when output goes to a file or pipe.
    std::fflush(stdout);
  }
  return 0;
}
