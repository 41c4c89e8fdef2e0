#pragma once
// Helpers shared by the tests: temporary directories, running the built
// binary the way a user does, and PNG files read and written with libpng's
// simplified API (independent of the decoders under test).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

namespace fs = std::filesystem;

// A fresh directory below the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return _path; }
  fs::path operator/(const std::string& name) const { return _path / name; }

private:
  fs::path _path;
};

std::string ReadFileBytes(const fs::path& path);
void WriteFileBytes(const fs::path& path, const std::string& bytes);

// The path of a file in tests/data.
fs::path DataFile(const std::string& relative);

struct RunResult {
  std::string out;
  std::string err;
  int status = -1; // exit status, or 128 + signal number
};

struct RunOptions {
  std::string input;          // bytes on standard input
  bool closeInput = false;    // standard input closed instead of a pipe
  fs::path workingDirectory;  // empty: the current one
  std::string prefix;         // bash words run before the program (e.g. "ulimit -f 1;")
  std::string output;         // a redirection of standard output replacing the captured file (e.g. ">&-")
};

// Runs program with args through bash, feeding options.input on standard
// input and collecting standard output, standard error and the status.
RunResult RunProgram(const fs::path& program, const std::vector<std::string>& args, const RunOptions& options = {});

// Bash words that cap the tool's address space at kib KiB and its CPU time
// at seconds. The address sanitizer reserves terabytes of address space at
// start, so under it only the CPU cap is set: the tests still check what the
// tool does, and the plain build checks the memory it takes.
std::string ResourceLimits(long kib, int seconds = 60);

// Copies the built spritestrip binary into dir, so that the program's own
// directory (where results land) is dir. Returns the copy's path.
fs::path InstallTool(const fs::path& dir);

// Pixels as ARGB values (alpha in the top byte), row by row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
  uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
  bool operator==(const Image&) const = default;
};

Image MakeImage(int width, int height, uint32_t fill);
// The w x h pixels of image whose top left is (x0, y0).
Image Crop(const Image& image, int x0, int y0, int w, int h);

// Decodes any PNG to ARGB with libpng's simplified API; fails the test when
// it cannot.
Image DecodePng(const fs::path& path);
enum class PngLayout { Rgba, Rgb, Grey };
// Writes an 8-bit PNG; Rgb drops alpha, Grey keeps only the blue channel.
void EncodePng(const fs::path& path, const Image& image, PngLayout layout = PngLayout::Rgba);

// True when dir holds no leftover temporary file of a result write.
bool HasTemporaryFiles(const fs::path& dir);

// Chunk types of a PNG file in order, e.g. {"IHDR", "IDAT", "IEND"}.
std::vector<std::string> PngChunkTypes(const std::string& fileBytes);

} // namespace test
