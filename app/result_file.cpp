#include "app/result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

} // namespace

bool WriteFileAtomically(const String& path, const std::function<bool(TStream&)>& write, std::string& problem)
{
  std::string target = StringToBytes(path);
  for (char& c : target)
    if (c == '\\')
      c = '/';

  std::string tempPath;
  std::FILE* file = CreateTemporary(target, tempPath);
  if (!file) {
    problem = std::strerror(errno);
    return false;
  }
  TemporaryFile temporary(tempPath);
  auto stream = TCStream::CreateWithCStream(file, TCStream::MODE_WRITE);
  if (!write(*stream)) {
    problem = "the encoder failed";
    return false;
  }
  stream->Close(); // raises TStreamWriteException when the last bytes are refused
  if (std::rename(tempPath.c_str(), target.c_str()) != 0) {
    problem = std::strerror(errno);
    return false;
  }
  temporary.Release();
  return true;
}
