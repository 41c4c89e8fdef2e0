#pragma once
// A file's bytes in memory as a stream the decoders read.

#include <cstdint>
#include <vector>

#include "console/io_stream.h"

class ByteStream final : public IoStream {
public:
  explicit ByteStream(std::vector<uint8_t> bytes) : _bytes(std::move(bytes)) {}

  int64_t Pos() override { return _pos; }
  int64_t Size() override { return static_cast<int64_t>(_bytes.size()); }
  int64_t Seek(int64_t p) override;
  int32_t Read(void* buffer, int32_t count) override;

private:
  std::vector<uint8_t> _bytes;
  int64_t _pos = 0;
};
