#include "app/sheet_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/standard_error.h"
#include "image/file_stream.h"

namespace {

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
public:
  explicit TemporaryFile(std::string path) : _path(std::move(path)) {}
  ~TemporaryFile()
  {
    if (!_path.empty())
      std::remove(_path.c_str());
  }
  void Release() { _path.clear(); }

private:
  std::string _path;
};

// Opens a new, uniquely named file next to target. Created with the usual
// permissions (0666 less the umask), as the result itself would be.
std::FILE* CreateTemporary(const std::string& target, std::string& tempPath)
{
  const auto slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = dir + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (std::FILE* file = fdopen(fd, "wb"))
        return file;
      close(fd);
      std::remove(tempPath.c_str());
      return nullptr;
    }
    if (errno != EEXIST)
      return nullptr;
  }
  return nullptr;
}

// Gives the reason when the file could not be written, or nothing.
std::string WriteFileAtomically(std::string target, const std::function<bool(TStream&)>& write)
{
  for (char& c : target)
    if (c == '\\')
      c = '/';

  std::string tempPath;
  std::FILE* file = CreateTemporary(target, tempPath);
  if (!file)
    return std::strerror(errno);
  TemporaryFile temporary(tempPath);
  auto stream = TCStream::CreateWithCStream(file, TCStream::MODE_WRITE);
  if (!write(*stream))
    return "the encoder failed";
  stream->Close(); // raises TStreamWriteException when the last bytes are refused
  if (std::rename(tempPath.c_str(), target.c_str()) != 0)
    return std::strerror(errno);
  temporary.Release();
  return {};
}

} // namespace

bool OutputFiles::Write(const std::string& name, const std::function<bool(TStream&)>& write)
{
  const std::string problem = WriteFileAtomically(_prefix + name, write);
  if (problem.empty())
    return true;
  ReportLine("cannot write " + Quoted(_prefix + name) + ": " + problem);
  _failed = true;
  return false;
}

std::function<bool(TStream&)> BytesWriter(const std::string& bytes)
{
  return [&bytes](TStream& stream) {
    stream.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    return true;
  };
}

std::string Quoted(const std::string& name)
{
  return "\"" + name + "\"";
}
