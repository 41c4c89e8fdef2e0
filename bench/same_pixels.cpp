// Tells whether two PNG files hold the same pixels: equal width and height
// and equal R, G, B, A everywhere (files without alpha read as opaque).
// Exit status 0 when they do, 1 when not (the first difference goes to
// standard error), 2 when a file does not decode.
//
// Usage: bench_same_pixels A.png B.png

#include <cstring>
#include <iostream>

#include "bench/png_files.h"

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::cerr << "usage: bench_same_pixels A.png B.png\n";
    return 2;
  }
  Canvas a(0, 0), b(0, 0);
  for (int i = 1; i <= 2; ++i) {
    if (!LoadPngAsRgba(argv[i], i == 1 ? a : b)) {
      std::cerr << "cannot decode " << argv[i] << "\n";
      return 2;
    }
  }
  if (a.width != b.width || a.height != b.height) {
    std::cerr << "sizes differ: " << a.width << " x " << a.height << " and " << b.width << " x " << b.height << "\n";
    return 1;
  }
  for (int32_t y = 0; y < a.height; ++y) {
    if (std::memcmp(a.Pixel(0, y), b.Pixel(0, y), static_cast<size_t>(a.width) * 4) == 0)
      continue;
    int32_t x = 0;
    while (std::memcmp(a.Pixel(x, y), b.Pixel(x, y), 4) == 0)
      ++x;
    std::cerr << "first difference at (" << x << ", " << y << ")\n";
    return 1;
  }
  return 0;
}
