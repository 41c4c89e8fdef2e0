// The tool under an address-space limit: a sheet that decodes but cannot be
// cut or composed in the memory left ends the run with "Out of memory" on standard error
// and status 255, never with an abort or a signal.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/pixel_memory.h"
#include "tests/fixture_bytes.h"
#include "tests/test_support.h"

namespace test {
namespace {


// An 8-bit PNG whose pixels are all 0: black for grey (colour type 0),
// transparent black for RGBA (6). Neither is the default background, so
// the whole sheet is one sprite. All-zero rows compress to almost nothing.
std::string ZeroPng(uint32_t side, uint8_t colourType)
{
  const uint32_t channels = colourType == 6 ? 4 : 1;
  const std::string row(1 + side * channels, '\0'); // filter byte, then samples
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
  std::string compressed;
  char buffer[65536];
  for (uint32_t y = 0; y <= side; ++y) {
    const bool last = y == side;
    z.next_in = last ? nullptr : reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  const std::string header = Be32(side) + Be32(side) + std::string{8, static_cast<char>(colourType), 0, 0, 0};
  return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", compressed) + PngChunk("IEND", "");
}

struct MemoryCase {
  const char* name;
  uint8_t colourType;
  // Room for the decoded sheet and what the cut loop takes first, with a
  // margin of 128 MiB either way.
  int limitKiB;
  const char* exhausted;
  std::vector<std::string> options;
};

// 8192 x 8192 sheets: 64 MiB as grey, 256 MiB as RGBA.
const MemoryCase CASES[] = {
  // Decoding takes 64 MiB; the RGBA working copy another 256.
  {"grey", 0, 256 * 1024, "the RGBA working copy", {}},
  // Decoding takes 256 MiB, the visited flags 64. The sheet's one sprite
  // keeps the sheet's pixels, and a strip of one is that sprite; extruded,
  // the result is a new 8194 x 8194 image, 256 MiB more.
  {"rgba", 6, 448 * 1024, "the extruded result", {"--extrude", "1"}},
};

TEST(OutOfMemory, ASheetTooLargeForTheMemoryLeftEndsTheRunCleanly)
{
  // The address sanitizer reserves terabytes of address space at start, so
  // no limit on it can be set for the tool built with it.
  if (ADDRESS_SANITIZER)
    GTEST_SKIP() << "an address-space limit cannot be set under the address sanitizer";
  TempDir dir;
  const fs::path tool = InstallTool(dir.path());
  for (const MemoryCase& c : CASES) {
    SCOPED_TRACE(std::string(c.name) + ", running out at " + c.exhausted);
    const std::string name = std::string(c.name) + ".png";
    WriteFileBytes(dir / name, ZeroPng(8192, c.colourType));
    RunOptions options;
    options.input = "\n";
    options.prefix = "ulimit -v " + std::to_string(c.limitKiB) + ";";
    std::vector<std::string> args = c.options;
    args.push_back(name);
    const RunResult run = RunProgram(tool, args, options);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Out of memory");
    EXPECT_EQ(run.out.rfind("Bild \"" + name + "\" (1)\r\n", 0), 0u) << run.out;
    EXPECT_FALSE(fs::exists(dir / (std::string(c.name) + "_result.png")));
  }
}

} // namespace
} // namespace test
