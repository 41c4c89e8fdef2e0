// The PNG writer alone on a benchmark strip, against the floor's encoder
// (libpng at zlib level 9 with its default filters, one core): for each
// setting the median wall-clock seconds of several runs, the file's bytes,
// and whether libpng decodes it to the strip's pixels. Prints one Markdown
// table row per strip.
//
// Usage: bench_encode_modes RUNS NAME.strip...

#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/write/png_writer.h"

namespace {

constexpr png_uint_32 PNG_MAX_SIDE = 0x7FFFFFFF;
constexpr int STRIP_HEADER_BYTES = 8;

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

void AppendToVector(png_structp png, png_bytep data, size_t size)
{
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// The floor's encoder, into memory. libpng's error exit jumps back here:
// nothing in this frame has a destructor.
bool EncodeWithLibpng(const Pixmap& strip, png_bytepp rows, std::vector<uint8_t>& out)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendToVector, nullptr);
  png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(strip.width), static_cast<png_uint_32>(strip.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// True when libpng decodes file to exactly the strip's RGBA bytes.
bool SamePixels(const std::vector<uint8_t>& file, const Pixmap& strip)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
    return false;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    return false;
  const size_t rowBytes = static_cast<size_t>(strip.width) * 4;
  if (image.width != static_cast<png_uint_32>(strip.width) || image.height != static_cast<png_uint_32>(strip.height))
    return false;
  for (int32_t y = 0; y < strip.height; ++y)
    if (std::memcmp(pixels.data() + rowBytes * static_cast<size_t>(y), strip.PixelPtr(0, y), rowBytes) != 0)
      return false;
  return true;
}

struct Timing {
  double seconds;
  size_t bytes;
  bool same;
};

// Runs encode runs times; the median time, the last file's size and check.
Timing Measure(int runs, const Pixmap& strip, const std::function<bool(std::vector<uint8_t>&)>& encode)
{
  std::vector<double> times;
  std::vector<uint8_t> file;
  for (int run = 0; run < runs; ++run) {
    file.clear();
    const auto start = std::chrono::steady_clock::now();
    if (!encode(file)) {
      std::fprintf(stderr, "encoding failed\n");
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], file.size(), SamePixels(file, strip)};
}

Timing MeasureWriter(int runs, const Pixmap& strip, PngWriteSettings settings)
{
  return Measure(runs, strip, [&](std::vector<uint8_t>& file) {
    MemorySink sink;
    const bool written = WritePng(strip, sink, settings);
    file = std::move(sink.bytes);
    return written;
  });
}

uint32_t LittleEndian32(const uint8_t* bytes)
{
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::string Name(const std::string& path)
{
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.substr(0, name.rfind('.'));
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_encode_modes RUNS NAME.strip...\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  std::printf("| strip | runs | floor s | floor bytes | threads=1 s | / floor | bytes / floor | default s | / floor | "
              "bytes / floor | fast s | / floor | bytes / floor | best s | / floor | bytes / floor | same pixels |\n");
  std::printf("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | "
              "---: | --- |\n");
  for (int i = 2; i < argc; ++i) {
    const int fd = open(argv[i], O_RDONLY);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0 || status.st_size < STRIP_HEADER_BYTES) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    const auto size = static_cast<size_t>(status.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED)
      return 1;
    auto* bytes = static_cast<uint8_t*>(mapped);
    const uint32_t width = LittleEndian32(bytes), height = LittleEndian32(bytes + 4);
    const PixmapRef strip = Pixmap::CreateStatic(bytes + STRIP_HEADER_BYTES, static_cast<int32_t>(width),
                                                  static_cast<int32_t>(height), int64_t{width} * 4, FORMAT_RGBA8888);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y)
      rows[y] = strip->PixelPtr(0, static_cast<int32_t>(y));

    const Timing floor =
        Measure(runs, *strip, [&](std::vector<uint8_t>& file) { return EncodeWithLibpng(*strip, rows.data(), file); });
    const Timing one = MeasureWriter(runs, *strip, {PngCompression::DEFAULT, 1});
    const Timing all = MeasureWriter(runs, *strip, {PngCompression::DEFAULT, 0});
    const Timing fast = MeasureWriter(runs, *strip, {PngCompression::FAST, 0});
    const Timing best = MeasureWriter(1, *strip, {PngCompression::BEST, 0});
    const auto ratio = [&](const Timing& m) { return m.seconds / floor.seconds; };
    const auto sizeRatio = [&](const Timing& m) { return static_cast<double>(m.bytes) / static_cast<double>(floor.bytes); };
    const bool same = floor.same && one.same && all.same && fast.same && best.same;
    std::printf("| %s | %d | %.3f | %zu | %.3f | %.3f | %.5f | %.3f | %.3f | %.5f | %.3f | %.3f | %.4f | %.3f | %.2f | %.4f | %s |\n",
                Name(argv[i]).c_str(), runs, floor.seconds, floor.bytes, one.seconds, ratio(one), sizeRatio(one),
                all.seconds, ratio(all), sizeRatio(all), fast.seconds, ratio(fast), sizeRatio(fast), best.seconds,
                ratio(best), sizeRatio(best), same ? "yes" : "no");
    std::fflush(stdout);
    munmap(mapped, size);
  }
  return 0;
}
