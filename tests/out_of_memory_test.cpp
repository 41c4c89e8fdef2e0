// The tool under an address-space limit: a sheet that cannot be decoded,
// cut, composed or written in the memory left gets one line on standard
// error naming it and the stage, the run's status is 1, and the next sheet
// is processed as usual: never an abort, a signal or an early end.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <webp/encode.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "image/pixel_memory.h"
#include "tests/fixture_bytes.h"
#include "tests/library_encoders.h"
#include "tests/test_support.h"

namespace test {
namespace {


// An 8-bit PNG whose pixels are all 0: black for grey (colour type 0),
// transparent black for RGBA (6). Neither is the default background, so
// the whole sheet is one sprite. All-zero rows compress to almost nothing.
std::string ZeroPng(uint32_t side, uint8_t colourType)
{
  const uint32_t channels = colourType == 6 ? 4 : 1;
  return StreamedPng(side, side, 8, colourType, [&](uint32_t) { return std::string(side * channels, '\0'); });
}

struct MemoryCase {
  const char* stage;
  uint8_t colourType;
  // Room for what the stages before take, not for what this one needs,
  // with a margin of some 64 MiB either way.
  int limitKiB;
  std::vector<std::string> options;
  const char* line; // on standard error, for the sheet "big.png"
};

// 8192 x 8192 sheets: 64 MiB as grey, 256 MiB as RGBA; the magenta
// background makes the whole sheet one sprite.
const MemoryCase CASES[] = {
  // The RGBA pixels do not fit.
  {"decode", 6, 200 * 1024, {}, "\"big.png\": not enough memory to decode it; skipped"},
  // Decoding takes 64 MiB; the RGBA working copy another 256.
  {"cut", 0, 256 * 1024, {}, "\"big.png\": not enough memory to cut it; nothing written"},
  // Decoding takes 256 MiB, the visited flags 64. The sheet's one sprite
  // keeps the sheet's pixels, and a strip of one is that sprite; extruded,
  // the result is a new 8194 x 8194 image, 256 MiB more.
  {"compose", 6, 448 * 1024, {"--extrude", "1"},
   "\"big.png\": not enough memory to compose its result; nothing more written"},
  // The strip is the sheet itself; on one thread the fast writer filters
  // all of it into one buffer of its own, 256 MiB more.
  {"encode", 6, 660 * 1024, {"--compression", "fast", "--threads", "1"},
   "\"big.png\": not enough memory to write its files; nothing more written"},
};

TEST(OutOfMemory, ASheetWithoutMemoryAtAnyStageIsReportedAndTheNextSheetGoesOn)
{
  // The address sanitizer reserves terabytes of address space at start, so
  // no limit on it can be set for the tool built with it.
  if (ADDRESS_SANITIZER)
    GTEST_SKIP() << "an address-space limit cannot be set under the address sanitizer";
  TempDir dir;
  const fs::path tool = InstallTool(dir.path());
  WriteFileBytes(dir / "small.png", ZeroPng(4, 6));
  for (const MemoryCase& c : CASES) {
    SCOPED_TRACE(std::string("running out at ") + c.stage);
    WriteFileBytes(dir / "big.png", ZeroPng(8192, c.colourType));
    fs::remove(dir / "small_result.png");
    RunOptions options;
    options.prefix = "ulimit -v " + std::to_string(c.limitKiB) + ";";
    std::vector<std::string> args = {"--background", "255,0,255"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("big.png");
    args.push_back("small.png");
    const RunResult run = RunProgram(tool, args, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string(c.line) + "\n");
    EXPECT_FALSE(fs::exists(dir / "big_result.png"));
    EXPECT_TRUE(fs::exists(dir / "small_result.png")) << run.err;
  }
}

// A PNG of 65 bytes whose header claims side x side RGBA pixels: its image
// data (a zlib stream of no rows) cannot fill them.
std::string ClaimingPng(uint32_t side)
{
  const std::string header = Be32(side) + Be32(side) + std::string{8, 6, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) +
         PngChunk("IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8)) + PngChunk("IEND", "");
}

// A GIF of two red dots, one a frame, on a side x side screen; the first
// frame is disposed to what was before it.
std::string TwoDotGif(uint16_t side)
{
  const auto le16 = [](uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  std::string gif = "GIF89a" + le16(side) + le16(side) + std::string("\x80\x00\x00", 3) +
                    std::string("\x00\x00\x00\xFF\x00\x00", 6); // black, red
  for (uint16_t x = 0; x < 2; ++x) {
    gif += std::string("\x21\xF9\x04\x0C\x0A\x00\x00\x00", 8); // disposal 3: to the previous
    gif += "," + le16(x) + le16(0) + le16(1) + le16(1) + std::string(1, '\0');
    gif += std::string("\x02\x02\x4C\x01\x00", 5); // clear, index 1, end, as 3-bit codes
  }
  return gif + ";";
}

// An animated WebP of two red dots in opposite corners of a side x side
// canvas, each a frame.
std::string TwoDotWebP(int side)
{
  const Image dot = MakeImage(2, 2, 0xFFFF0000);
  return MuxAnimatedWebP(side, side, {WebPFrame{dot, 0, 0}, WebPFrame{dot, side - 2, side - 2}});
}

struct SmallFileCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files; // name and bytes, before "next.png"
  std::vector<std::string> options;
  int limitKiB;
  std::string err;
  int status;
};

// Small files whose headers claim far more than they hold cost memory for
// what they hold: under a limit well below what they claim, each gets its
// line (damaged files are never short of memory), the status, and the file
// after them is processed.
TEST(OutOfMemory, SmallFilesClaimingLargeImagesCostWhatTheyHold)
{
  if (ADDRESS_SANITIZER)
    GTEST_SKIP() << "an address-space limit cannot be set under the address sanitizer";
  std::vector<std::pair<std::string, std::string>> eightClaims, eightSheets;
  std::string eightDamaged;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "claim" + std::to_string(i) + ".png";
    eightClaims.emplace_back(name, ClaimingPng(16384));
    eightDamaged += "\"" + name + "\": not an image, or damaged; skipped\n";
    eightSheets.emplace_back("sheet" + std::to_string(i) + ".png", ZeroPng(4096, 6));
  }
  const SmallFileCase cases[] = {
    // The gigabyte its rows would take was asked for, and cleared, before
    // libpng found the data missing.
    {"a 65-byte PNG claiming 16384 x 16384", {{"claim.png", ClaimingPng(16384)}}, {}, 400 * 1024,
     "\"claim.png\": not an image, or damaged; skipped\n", 0},
    {"eight of them at once", eightClaims, {"--jobs", "8"}, 400 * 1024, eightDamaged, 0},
    // The whole screen was kept for the first frame's disposal, beside the
    // 512 MiB sheet and the 256 MiB screen.
    {"a GIF of two dots on an 8192 x 8192 screen", {{"dots.gif", TwoDotGif(8192)}}, {}, 900 * 1024,
     "\"dots.gif\": 2 frames read, laid left to right\n", 0},
    // The 512 MiB sheet and nothing of the canvas's size beside it: the
    // frames are drawn straight into the sheet.
    {"a WebP of two dots on an 8192 x 8192 canvas", {{"dots.webp", TwoDotWebP(8192)}}, {}, 700 * 1024,
     "\"dots.webp\": 2 frames read, laid left to right\n", 0},
    // 64 MiB sheets, which --max-pixels makes the budget of all at once.
    {"eight 4096 x 4096 sheets at once", eightSheets, {"--jobs", "8", "--max-pixels", "16777216"}, 750 * 1024, "", 0},
  };
  for (const SmallFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path tool = InstallTool(dir.path());
    WriteFileBytes(dir / "next.png", ZeroPng(4, 0));
    std::vector<std::string> args = {"--background", "255,0,255"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (const auto& [name, bytes] : c.files) {
      WriteFileBytes(dir / name, bytes);
      args.push_back(name);
    }
    args.push_back("next.png");
    RunOptions options;
    options.prefix = "ulimit -v " + std::to_string(c.limitKiB) + ";";
    const RunResult run = RunProgram(tool, args, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(fs::exists(dir / "next_result.png")) << run.err;
    // Sheets without a line of their own were all written.
    for (const auto& [name, bytes] : c.files) {
      if (c.err.empty()) {
        EXPECT_TRUE(fs::exists(dir / (fs::path(name).stem().string() + "_result.png"))) << name;
      }
    }
  }
}

// 4096 x 4096 sheets of many colours. Decoded as RGB, either takes 48 MiB,
// and its library a buffer of its own beside that, which fails in the
// memory left.

// Every colour a pixel's place gives it, so that the encoder finds no
// palette to pack the pixels into.
uint32_t Gradient(uint32_t x, uint32_t y)
{
  return 0xFF000000 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | (((x >> 8) + (y >> 8) * 16) & 0xFF);
}

// Lossless: libwebp decodes through 4 bytes a pixel of its own, 64 MiB.
std::string GradientWebP()
{
  constexpr int side = 4096;
  WebPConfig config;
  EXPECT_TRUE(WebPConfigInit(&config));
  config.lossless = 1;
  config.method = 0; // the fastest: 1.5 s instead of 15
  config.quality = 0;
  WebPPicture picture;
  EXPECT_TRUE(WebPPictureInit(&picture));
  picture.use_argb = 1;
  picture.width = picture.height = side;
  EXPECT_TRUE(WebPPictureAlloc(&picture));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      picture.argb[static_cast<size_t>(y) * picture.argb_stride + x] = Gradient(x, y);
  return EncodeWebPPicture(config, picture);
}

// Progressive and without subsampling: libjpeg keeps the coefficients of all
// scans, 2 bytes a sample, 96 MiB.
std::string ProgressiveJpeg()
{
  constexpr JDIMENSION side = 4096;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = cinfo.image_height = side;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  for (int i = 0; i < cinfo.num_components; ++i)
    cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(side * 3);
  while (cinfo.next_scanline < side) {
    for (JDIMENSION x = 0; x < side; ++x) {
      const uint32_t argb = Gradient(x, cinfo.next_scanline);
      row[x * 3] = static_cast<JSAMPLE>(argb >> 16);
      row[x * 3 + 1] = static_cast<JSAMPLE>(argb >> 8);
      row[x * 3 + 2] = static_cast<JSAMPLE>(argb);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return bytes;
}

struct LibraryCase {
  const char* name;
  std::string (*make)();
};

TEST(OutOfMemory, ALibraryWithoutMemoryForItsOwnBufferSkipsTheFile)
{
  if (ADDRESS_SANITIZER)
    GTEST_SKIP() << "an address-space limit cannot be set under the address sanitizer";
  const LibraryCase cases[] = {{"sheet.webp", GradientWebP}, {"sheet.jpg", ProgressiveJpeg}};
  TempDir dir;
  const fs::path tool = InstallTool(dir.path());
  for (const LibraryCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / c.name, c.make());
    RunOptions options;
    options.input = "\n";
    // Room for the pixels, with 40 MiB to spare; not for the library's
    // buffer, with 40 MiB to spare the other way.
    options.prefix = "ulimit -v " + std::to_string(100 * 1024) + ";";
    const RunResult run = RunProgram(tool, {c.name}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "\"" + std::string(c.name) + "\": not enough memory to decode it; skipped\n");
  }
}

} // namespace
} // namespace test
