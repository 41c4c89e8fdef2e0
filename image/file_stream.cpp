/*
 * Wraps a C FILE and keeps its position and size in members, so that asking for them costs no
 * system call. Both are measured once on creation and then carried along by Seek, Read and Write.
 * The stream owns the FILE from CreateWithCStream on. In a file opened for both, C requires a Seek
 * between a Read and a following Write.
 */
#include "image/file_stream.h"

#include <cerrno>

std::shared_ptr<CStream> CStream::OpenFile(const std::string& path, bool readable, bool writeable)
{
  const char* mode = "rb";
  int32_t modeBits = MODE_READ;
  if (readable && writeable) {
    mode = "r+b";
    modeBits = MODE_READ | MODE_WRITE;
  } else if (writeable) {
    mode = "wb";
    modeBits = MODE_WRITE;
  }
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (!file)
    return nullptr;
  return CreateWithCStream(file, modeBits);
}

std::shared_ptr<CStream> CStream::CreateWithCStream(std::FILE* file, int32_t mode)
{
  auto stream = std::make_shared<CStream>();
  stream->_cstream = file;
  stream->_mode = mode;
  // A pipe has no position: _pos becomes -1, _size stays 0, and callers can tell from Pos() that
  // it cannot be rewound.
  stream->_pos = ftello(file);
  if (stream->_pos >= 0 && fseeko(file, 0, SEEK_END) == 0) {
    stream->_size = ftello(file);
    fseeko(file, stream->_pos, SEEK_SET);
  }
  return stream;
}

CStream::~CStream()
{
  if (_cstream)
    std::fclose(_cstream);
}

int64_t CStream::Seek(int64_t p)
{
  if (!_cstream)
    return -1;
  fseeko(_cstream, p, SEEK_SET);
  _pos = ftello(_cstream);
  return _pos;
}

int32_t CStream::Read(void* buffer, int32_t count)
{
  if (!_cstream || count <= 0)
    return 0;
  auto got = static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), _cstream));
  _pos += got;
  return got;
}

int32_t CStream::Write(const void* buffer, int32_t count)
{
  if (!_cstream || count <= 0)
    return 0;
  auto put = static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), _cstream));
  if (put < count)
    _error = errno;
  _pos += put;
  // Overwriting inside the file leaves the size alone: 20 bytes at position 90 of 100 make it 110,
  // at position 10 it stays 100.
  if (_pos > _size)
    _size = _pos;
  return put;
}

void CStream::Flush()
{
  if (_cstream && std::fflush(_cstream) != 0 && (_mode & MODE_WRITE)) {
    _error = errno;
    throw StreamWriteException();
  }
}

void CStream::Close()
{
  if (!_cstream)
    return;
  // Cleared before fclose, so that the destructor does not close the file a second time when this
  // throws.
  std::FILE* file = _cstream;
  _cstream = nullptr;
  _pos = _size = 0;
  // Buffered bytes that the disk refuses surface only here: a failed close
  // of a file being written is a failed write.
  if (std::fclose(file) != 0 && (_mode & MODE_WRITE)) {
    _error = errno;
    throw StreamWriteException();
  }
}
