// The PNG writer alone on a benchmark strip, against the floor's encoder
// (libpng at zlib level 9 with its default filters, one core): for each
// setting the median wall-clock seconds of several runs, the file's bytes,
// and whether libpng decodes it to the strip's pixels. Prints one Markdown
// table row per strip. A PNG file instead of a strip (a corpus sheet) is
// decoded to RGBA by libpng and taken as the strip.
//
// With --noise WIDTH HEIGHT, the pathological case instead: two colours in
// noise (seeded), where zlib's level 9 walks its longest match chains at
// every byte, written by default and with best on all threads; the CPU
// seconds each took (user and system, all threads), the file's bytes, and
// whether it decodes to the pixels. No floor: libpng's level 9 would take
// some 2.6 microseconds a pixel there.
//
// Usage: bench_encode_modes RUNS NAME.strip|NAME.png...
//        bench_encode_modes --noise WIDTH HEIGHT

#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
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

double CpuSeconds()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

int NoiseRow(int32_t width, int32_t height)
{
  const PixmapRef noise = Pixmap::Create(width, height, FORMAT_RGBA8888, 4);
  std::mt19937 random(7);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      noise->WritePixel(x, y, (random() & 1) != 0 ? 0xFFFFFFFFu : 0xFF000000u);
  std::printf("| pixels | setting | CPU s | wall s | bytes | same pixels |\n| --- | --- | ---: | ---: | ---: | --- |\n");
  for (PngCompression compression : {PngCompression::DEFAULT, PngCompression::BEST}) {
    const double cpu = CpuSeconds();
    const Timing timing = MeasureWriter(1, *noise, {compression, 0});
    std::printf("| %d × %d | %s | %.1f | %.1f | %zu | %s |\n", width, height,
                compression == PngCompression::BEST ? "best" : "default", CpuSeconds() - cpu, timing.seconds,
                timing.bytes, timing.same ? "yes" : "no");
    std::fflush(stdout);
  }
  return 0;
}

// A PNG file decoded to RGBA, with the strip's 8-byte header in front.
bool ReadPng(const char* path, std::vector<uint8_t>& strip)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path))
    return false;
  image.format = PNG_FORMAT_RGBA;
  strip.assign(STRIP_HEADER_BYTES + PNG_IMAGE_SIZE(image), 0);
  for (int i = 0; i < 4; ++i) {
    strip[static_cast<size_t>(i)] = static_cast<uint8_t>(image.width >> (8 * i));
    strip[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(image.height >> (8 * i));
  }
  return png_image_finish_read(&image, nullptr, strip.data() + STRIP_HEADER_BYTES, 0, nullptr) != 0;
}

bool EndsWith(const std::string& text, const std::string& end)
{
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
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
  if (argc == 4 && std::strcmp(argv[1], "--noise") == 0)
    return NoiseRow(std::atoi(argv[2]), std::atoi(argv[3]));
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_encode_modes RUNS NAME.strip|NAME.png...\n"
                         "       bench_encode_modes --noise WIDTH HEIGHT\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  std::printf("| strip | runs | floor s | floor bytes | threads=1 s | / floor | bytes / floor | default s | / floor | "
              "bytes / floor | fast s | / floor | bytes / floor | best s | / floor | bytes / floor | same pixels |\n");
  std::printf("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | "
              "---: | --- |\n");
  for (int i = 2; i < argc; ++i) {
    std::vector<uint8_t> decoded;
    if (EndsWith(argv[i], ".png")) {
      if (!ReadPng(argv[i], decoded)) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 1;
      }
    }
    const int fd = decoded.empty() ? open(argv[i], O_RDONLY) : -1;
    struct stat status {};
    if (decoded.empty() && (fd < 0 || fstat(fd, &status) != 0 || status.st_size < STRIP_HEADER_BYTES)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    const size_t size = decoded.empty() ? static_cast<size_t>(status.st_size) : 0;
    void* mapped = decoded.empty() ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
    if (fd >= 0)
      close(fd);
    if (mapped == MAP_FAILED)
      return 1;
    auto* bytes = decoded.empty() ? static_cast<uint8_t*>(mapped) : decoded.data();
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
    if (mapped)
      munmap(mapped, size);
  }
  return 0;
}
