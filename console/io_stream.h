#pragma once
// Byte streams. A IoStreams is the bare contract (position, size, raw Read/Write);
// IoStream adds the exact-count and typed operations that the decoders and the
// console build on; StreamWrapper forwards to another stream.
//
// Counts are 32-bit signed (WriteAll takes any size and hands it on in
// pieces); positions and sizes are 64-bit so that files past 2 GiB report
// them truthfully. Multi-byte fields are least significant byte
// first on every host.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

class StreamException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class StreamReadException : public StreamException {
public:
  StreamReadException() : StreamException("Error reading from stream") {}
};

class StreamWriteException : public StreamException {
public:
  StreamWriteException() : StreamException("Error writing to stream") {}
};

class IoStreams {
public:
  virtual ~IoStreams() = default;

  virtual bool Eof() { return Pos() == Size(); }
  virtual int64_t Pos() { return -1; }
  virtual int64_t Size() { return 0; }
  virtual int64_t Seek(int64_t) { return -1; }
  virtual void Flush() {}
  virtual void Close() {}
  // Up to count bytes; 0 at the end of the data.
  virtual int32_t Read(void* buffer, int32_t count);
  // Up to count bytes; 0 when nothing is taken.
  virtual int32_t Write(const void* buffer, int32_t count);
};

class IoStream : public IoStreams {
public:
  // Exactly count bytes, or StreamReadException: never a short read.
  void ReadBytes(void* buffer, int32_t count);
  // Every byte, or StreamWriteException.
  void WriteBytes(const void* buffer, int32_t count);
  // The same for a buffer of any size, handed on in pieces a count can hold.
  void WriteAll(const void* buffer, size_t count);
  void SkipBytes(int32_t count);

  uint8_t ReadByte();
  void WriteByte(uint32_t value);
  uint16_t ReadShort(); // two bytes, unsigned
  int32_t ReadInt();    // four bytes, signed
};

class StreamWrapper : public IoStream {
public:
  explicit StreamWrapper(std::shared_ptr<IoStream> stream = nullptr) : _stream(std::move(stream)) {}

  void SetStream(std::shared_ptr<IoStream> stream) { _stream = std::move(stream); }
  IoStream* Stream() const { return _stream.get(); }

  bool Eof() override { return _stream->Eof(); }
  int64_t Pos() override { return _stream->Pos(); }
  int64_t Size() override { return _stream->Size(); }
  int64_t Seek(int64_t p) override { return _stream->Seek(p); }
  void Flush() override { _stream->Flush(); }
  void Close() override { _stream->Close(); }
  int32_t Read(void* buffer, int32_t count) override { return _stream->Read(buffer, count); }
  int32_t Write(const void* buffer, int32_t count) override { return _stream->Write(buffer, count); }

protected:
  std::shared_ptr<IoStream> _stream;
};
