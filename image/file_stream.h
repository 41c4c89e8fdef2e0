#pragma once
// CStream: a stream over a file of the operating system.

#include <cstdio>
#include <memory>

#include "console/io_stream.h"
#include <string>

class CStream : public IoStream {
public:
  enum : int32_t { MODE_READ = 1, MODE_WRITE = 2 };

  ~CStream() override;

  // readable and writeable: "r+b"; writeable alone: "wb"; otherwise "rb".
  // The path is used byte for byte. nullptr when the file cannot be opened.
  static std::shared_ptr<CStream> OpenFile(const std::string& path, bool readable, bool writeable);
  static std::shared_ptr<CStream> CreateWithCStream(std::FILE* file, int32_t mode);

  int64_t Pos() override { return _pos; }
  int64_t Size() override { return _size; }
  int64_t Seek(int64_t p) override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  void Flush() override;
  // Flushes and closes the file. For a file being written, bytes the disk
  // refuses at this point raise StreamWriteException like a failed Write.
  void Close() override;
  // errno of the last write, flush or close that failed (ENOSPC, EFBIG ...),
  // or 0.
  int LastError() const { return _error; }

private:
  int64_t _pos = 0;
  int64_t _size = 0;
  std::FILE* _cstream = nullptr;
  int32_t _mode = 0;
  int _error = 0;
};
