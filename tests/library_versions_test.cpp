// --version: the tool's own version, then the libraries it runs with.

#include <gtest/gtest.h>

#include <cstdio>

#include <jpeglib.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include "image/library_versions.h"
#include "tests/test_support.h"

namespace test {
namespace {

// Pins the ends of the list, libpng first and libdeflate then zlib last; the JPEG and decoder
// entries may stand anywhere between.
TEST(LibraryVersions, NameEveryImageAndCompressionLibrary)
{
  const std::string versions = LibraryVersions();
  const std::string png = "libpng " + std::string(png_get_libpng_ver(nullptr)) + ", ";
  EXPECT_EQ(versions.rfind(png, 0), 0u) << versions;
#ifdef LIBJPEG_TURBO_VERSION_NUMBER
  // Only the major number is compared: 2001005 / 1000000 gives 2, so the text sought is ",
  // libjpeg-turbo 2.".
  EXPECT_NE(versions.find(", libjpeg-turbo " + std::to_string(LIBJPEG_TURBO_VERSION_NUMBER / 1000000) + "."),
            std::string::npos)
      << versions;
#else
  EXPECT_NE(versions.find(", libjpeg API " + std::to_string(JPEG_LIB_VERSION) + ", "), std::string::npos)
      << versions;
#endif
  EXPECT_NE(versions.find(", " + DecoderLibraryVersions() + ", "), std::string::npos) << versions;
  const std::string tail = ", libdeflate " LIBDEFLATE_VERSION_STRING ", zlib " + std::string(zlibVersion());
  // A shorter string would wrap the unsigned subtraction below and make substr throw, so the test
  // stops here.
  ASSERT_GE(versions.size(), tail.size());
  EXPECT_EQ(versions.substr(versions.size() - tail.size()), tail) << versions;
}

TEST(LibraryVersions, VersionPrintsTheToolThenTheLibraries)
{
  const RunResult run = RunProgram(SPRITESTRIP_BINARY, {"--version"});
  EXPECT_EQ(run.status, 0);
  // The library line is computed in the test's own process, so the program must run with the same
  // library versions.
  EXPECT_EQ(run.out, "spritestrip " SPRITESTRIP_VERSION "\n" + LibraryVersions() + "\n");
  EXPECT_EQ(run.err, "");
}

} // namespace
} // namespace test
