#pragma once
// CStandardIO: the process's standard input and output as a byte stream.
// Output is buffered here and leaves on Flush; a write the system refuses
// (closed descriptor, a pipe whose reader has gone) raises
// StreamWriteException. Input is buffered here too, so bytes after an
// answer line stay for the next read. It has no position: Pos is -1.

#include <vector>

#include "console/io_stream.h"

class CStandardIO : public IoStream {
public:
  CStandardIO(int inputFd = 0, int outputFd = 1) : _in(inputFd), _out(outputFd) {}

  // Up to count bytes of standard input; 0 at its end or on a read error.
  int32_t Read(void* buffer, int32_t count) override;
  // Takes every byte into the output buffer.
  int32_t Write(const void* buffer, int32_t count) override;
  void Flush() override;

private:
  int _in;
  int _out;
  std::vector<uint8_t> _inBuffer;
  size_t _inStart = 0;
  std::vector<uint8_t> _outBuffer;
};
