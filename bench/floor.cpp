// The floor: only the work no implementation of the tool can skip.
//   1. Decode the sheet with libpng, with the transforms the tool asks for
//      (PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16).
//   2. Encode the expected strip with libpng at zlib level 9 and libpng's
//      default settings otherwise, as the tool does for its result.
// Cutting the sprites out is exactly what the tool adds on top, so the floor
// does not compute the strip: it maps the strip that bench_make_sheets worked
// out beforehand (a raw file, already in the page cache after generation)
// and hands its rows to the encoder. Mapping costs a few page faults, far
// less than the copy of the strip any implementation has to build, so the
// floor stays a true lower bound.
//
// Usage: bench_floor SHEET.png EXPECTED.strip OUT.png

#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// PNG's own limit on a side: strips of many small sprites are wide.
constexpr png_uint_32 PNG_MAX_SIDE = 0x7FFFFFFF;
constexpr int STRIP_HEADER_BYTES = 8;

// libpng's error exit jumps back into these two functions: nothing in them
// has a destructor.
bool DecodeSheet(std::FILE* file, png_uint_32& width, png_uint_32& height)
{
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16, nullptr);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool EncodeStrip(std::FILE* file, png_uint_32 width, png_uint_32 height, png_bytepp rows)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

uint32_t LittleEndian32(const uint8_t* bytes)
{
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_floor SHEET.png EXPECTED.strip OUT.png\n");
    return 2;
  }

  std::FILE* sheet = std::fopen(argv[1], "rb");
  png_uint_32 sheetWidth = 0, sheetHeight = 0;
  if (!sheet || !DecodeSheet(sheet, sheetWidth, sheetHeight)) {
    std::fprintf(stderr, "cannot decode %s\n", argv[1]);
    return 1;
  }
  std::fclose(sheet);

  const int fd = open(argv[2], O_RDONLY);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0 || status.st_size < STRIP_HEADER_BYTES) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  const auto size = static_cast<size_t>(status.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED) {
    std::fprintf(stderr, "cannot map %s\n", argv[2]);
    return 1;
  }
  const auto* bytes = static_cast<const uint8_t*>(mapped);
  const uint32_t width = LittleEndian32(bytes), height = LittleEndian32(bytes + 4);
  const size_t rowBytes = size_t{width} * 4;
  if (size != STRIP_HEADER_BYTES + rowBytes * height || width == 0 || height == 0) {
    std::fprintf(stderr, "%s is no strip\n", argv[2]);
    return 1;
  }
  std::vector<png_bytep> rows(height);
  for (uint32_t y = 0; y < height; ++y)
    rows[y] = const_cast<png_bytep>(bytes + STRIP_HEADER_BYTES + rowBytes * y);

  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out || !EncodeStrip(out, width, height, rows.data()) || std::fclose(out) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  munmap(mapped, size);
  return 0;
}
