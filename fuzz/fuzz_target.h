#pragma once
// What every harness shares: libFuzzer's entry point, the fuzzer's bytes as a
// read-only stream, and the checks a decoded pixmap must pass.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/io_stream.h"
#include "image/read/animation_frames.h"
#include "image/image_size.h"
#include "image/pixmap.h"

// libFuzzer calls this once per input. Under GCC, replay_main.cpp calls it
// once per file instead. A crash, a sanitizer report or an abort is a find;
// the return value is always 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// The input bytes, read in place: libFuzzer puts them in a heap block of
// exactly their size, so the address sanitizer catches a read past the end
// that the stream itself lets through.
class ByteStream : public IoStream {
public:
  ByteStream(const uint8_t* data, size_t size) : _data(data), _size(static_cast<int64_t>(size)) {}

  int64_t Pos() override { return _pos; }
  int64_t Size() override { return _size; }
  int64_t Seek(int64_t p) override { return _pos = std::clamp<int64_t>(p, 0, _size); }

  int32_t Read(void* buffer, int32_t count) override
  {
    const int64_t available = std::clamp<int64_t>(_size - _pos, 0, std::max(count, 0));
    if (available > 0)
      std::memcpy(buffer, _data + _pos, static_cast<size_t>(available));
    _pos += available;
    return static_cast<int32_t>(available);
  }

private:
  const uint8_t* _data;
  int64_t _size;
  int64_t _pos = 0;
};

// A find that breaks no memory rule but a promise of the code under test.
[[noreturn]] inline void Fail()
{
  std::abort();
}

inline void Require(bool promise)
{
  if (!promise)
    Fail();
}

// A decoder's pixmap must own memory for every row it claims: read each
// pixel once, so the address sanitizer sees any row that lies outside the
// block. The sum keeps the reads from being optimised away. A side of 0 is
// a valid result (a BMP 0 pixels wide), a negative one never.
inline uint32_t CheckPixmap(const Pixmap& pixmap)
{
  Require(pixmap.width >= 0 && pixmap.height >= 0);
  Require(pixmap.format >= FORMAT_I8 && pixmap.format <= FORMAT_RGBA8888);
  Require(pixmap.pitch >= pixmap.RowBytes());
  if (pixmap.height > 0 && pixmap.capacity >= 0)
    Require(pixmap.capacity >= pixmap.pitch * (pixmap.height - 1) + pixmap.RowBytes());
  uint32_t sum = 0;
  for (int32_t y = 0; y < pixmap.height && pixmap.width > 0; ++y)
    for (int32_t x = 0; x < pixmap.width; ++x)
      sum += pixmap.ReadPixel(x, y);
  return sum;
}

// Arbitrary bytes through one decoder alone, asked for every frame of an
// animation when allFrames says so. Data that ends early is nothing to the
// chain, and an image past the pixel limit is refused before anything is
// allocated for it: the driver reports it and goes on.
template <typename Loader>
void DecodeAlone(const uint8_t* data, size_t size, bool allFrames = false)
{
  AnimationFrames frames;
  const AllFramesWanted wanted(allFrames ? &frames : nullptr);
  Loader loader;
  try {
    if (const PixmapRef pixmap = loader.LoadPixmap(std::make_shared<ByteStream>(data, size))) {
      CheckPixmap(*pixmap);
      // Frames lie side by side, two at least, and fill the sheet.
      const auto count = static_cast<int64_t>(frames.durationsMs.size());
      Require(frames.frameWidth == 0 ? count == 0 : count >= 2 && frames.frameWidth * count == pixmap->width);
    }
  } catch (const StreamReadException&) {
  } catch (const ImageTooLarge&) {
  }
}

// The cut loop prints a line per sprite on standard output; in a fuzzer that
// is noise. Sent to /dev/null once, before the first input.
void SilenceStandardOutput();

} // namespace fuzz
