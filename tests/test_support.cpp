/*
 * Gives tests throwaway directories, runs programs through bash with their streams redirected to
 * files, and turns PNG files into ARGB words and back. RunProgram builds on the other helpers: it
 * puts its stream files in a TempDir of its own, quotes words with ShellQuote, and reads the
 * captured files after bash has ended but before that directory goes. PNG errors are reported as
 * non-fatal test failures, so the calling test runs on, with an empty image after a failed decode.
 */
#include "tests/test_support.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "image/pixel_memory.h"

namespace test {

TempDir::TempDir()
{
  std::random_device random;
  // create_directory gives false when the directory already exists, so another number is drawn;
  // other errors throw and end the loop.
  for (;;) {
    _path = fs::temp_directory_path() / ("spritestrip-test-" + std::to_string(random()));
    if (fs::create_directory(_path))
      break;
  }
}

TempDir::~TempDir()
{
  // The error_code overloads keep a failed permission change or removal from throwing out of the
  // destructor.
  std::error_code ignored;
  // Tests may have made parts read-only; give write access back first.
  for (auto& entry : fs::recursive_directory_iterator(_path, ignored))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  // The iterator does not yield the root itself, so it needs its own call before its entries can
  // be removed.
  fs::permissions(_path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(_path, ignored);
}

std::string ReadFileBytes(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened gives an empty string, which RunProgram relies on when
  // options.output replaces the captured file.
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const fs::path& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path DataFile(const std::string& relative)
{
  return fs::path(SPRITESTRIP_TEST_DATA) / relative;
}

namespace {

std::string ShellQuote(const std::string& word)
{
  std::string quoted = "'";
  for (char c : word) {
    // A quote cannot stand inside single quotes: close, add an escaped one, reopen. it's becomes
    // 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

} // namespace

RunResult RunProgram(const fs::path& program, const std::vector<std::string>& args, const RunOptions& options)
{
  TempDir io;
  const fs::path in = io / "stdin", out = io / "stdout", err = io / "stderr";
  WriteFileBytes(in, options.input);

  std::string command;
  if (!options.workingDirectory.empty())
    command += "cd " + ShellQuote(options.workingDirectory.string()) + " && ";
  // The redirections belong to the program, not to the prefix, whose limits the program inherits
  // from bash. A prefix that is a command of its own must bring its semicolon.
  command += "{ " + options.prefix + " " + ShellQuote(program.string());
  for (const auto& arg : args)
    command += " " + ShellQuote(arg);
  command += options.closeInput ? " <&-" : " <" + ShellQuote(in.string());
  command += options.output.empty() ? " >" + ShellQuote(out.string()) : " " + options.output;
  command += " 2>" + ShellQuote(err.string()) + "; }";

  RunResult result;
  // The command is quoted a second time for the shell that system() starts. A program killed by
  // signal 9 gives 137 whether bash reports 128 + 9 or is itself killed; if neither branch
  // applies, status stays -1.
  const int raw = std::system(("exec bash -c " + ShellQuote(command)).c_str());
  if (WIFEXITED(raw))
    result.status = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw))
    result.status = 128 + WTERMSIG(raw);
  result.out = ReadFileBytes(out);
  result.err = ReadFileBytes(err);
  return result;
}

std::string ResourceLimits(long kib, int seconds)
{
  const std::string cpu = "ulimit -t " + std::to_string(seconds) + ";";
  return ADDRESS_SANITIZER ? cpu : "ulimit -v " + std::to_string(kib) + "; " + cpu;
}

fs::path InstallTool(const fs::path& dir)
{
  const fs::path target = dir / "spritestrip";
  fs::copy_file(SPRITESTRIP_BINARY, target, fs::copy_options::overwrite_existing);
  return target;
}

Image MakeImage(int width, int height, uint32_t fill)
{
  Image image;
  image.width = width;
  image.height = height;
  image.argb.assign(static_cast<size_t>(width) * height, fill);
  return image;
}

Image Crop(const Image& image, int x0, int y0, int w, int h)
{
  Image out = MakeImage(w, h, 0);
  // There is no bounds check: an x past the right edge would read from the next row.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.argb[static_cast<size_t>(y) * w + x] = image.at(x0 + x, y0 + y);
  return out;
}

Image DecodePng(const fs::path& path)
{
  Image image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    ADD_FAILURE() << "cannot read " << path << ": " << png.message;
    return image;
  }
  png.format = PNG_FORMAT_BGRA; // bytes B, G, R, A: an ARGB word on little-endian hosts
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode " << path << ": " << png.message;
    return image;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.argb.resize(bytes.size() / 4);
  for (size_t i = 0; i < image.argb.size(); ++i) {
    const uint8_t* p = &bytes[i * 4];
    // Bytes 00 00 FF FF (B, G, R, A) become 0xFFFF0000, opaque red.
    image.argb[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
  return image;
}

void EncodePng(const fs::path& path, const Image& image, PngLayout layout)
{
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = layout == PngLayout::Rgba ? PNG_FORMAT_RGBA : layout == PngLayout::Rgb ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  std::vector<uint8_t> bytes;
  for (uint32_t v : image.argb) {
    if (layout != PngLayout::Grey) {
      bytes.push_back(static_cast<uint8_t>(v >> 16));
      bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    // Blue ends the colour bytes and is also the one grey byte: 0x80112233 gives 11 22 33 80, 11
    // 22 33 or 33.
    bytes.push_back(static_cast<uint8_t>(v));
    if (layout == PngLayout::Rgba)
      bytes.push_back(static_cast<uint8_t>(v >> 24));
  }
  if (!png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr))
    ADD_FAILURE() << "cannot write " << path << ": " << png.message;
}

bool HasTemporaryFiles(const fs::path& dir)
{
  // ".ssXXXXXX" now; ".tmp" as earlier builds named them.
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".tmp" || (name.size() == 9 && name.rfind(".ss", 0) == 0))
      return true;
  }
  return false;
}

std::vector<std::string> PngChunkTypes(const std::string& bytes)
{
  std::vector<std::string> types;
  size_t pos = 8;
  while (pos + 8 <= bytes.size()) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + pos);
    const uint32_t length = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    types.push_back(bytes.substr(pos + 4, 4));
    // Length, type and checksum take 4 bytes each besides the data: an IHDR of 13 bytes at 8 leads
    // to 33. A chunk whose data is cut short is still listed.
    pos += 12 + static_cast<size_t>(length);
  }
  return types;
}

} // namespace test
