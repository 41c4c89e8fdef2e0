#pragma once
// Feeding the hand-written decoders: files built in memory, decoded the way
// ReadImageFile does it (a read past the end counts as nothing), pixels read
// back as ARGB, and the check that no cut-off copy of a file misbehaves.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "console/io_stream.h"
#include "image/read/animation_frames.h"
#include "image/read/pixmap_loader.h"
#include "tests/decoder_harness.h"
#include "tests/test_support.h"

namespace test {

// The decoder's answer for bytes, nullptr when it reads past their end.
inline PixmapRef LoadBytes(PixmapLoader& loader, std::string bytes, StreamSize size = StreamSize::KNOWN)
{
  try {
    return loader.LoadPixmap(std::make_shared<MemoryStream>(std::move(bytes), -1, INT32_MAX, size));
  } catch (const StreamReadException&) {
    return nullptr;
  }
}

// The decoder's answer for bytes when every frame of an animation is
// wanted, with the frames it says the sheet holds.
struct AllFrames {
  PixmapRef sheet;
  AnimationFrames frames;
};

inline AllFrames LoadAllFrames(PixmapLoader& loader, const std::string& bytes)
{
  AllFrames all;
  const AllFramesWanted wanted(&all.frames);
  all.sheet = LoadBytes(loader, bytes);
  return all;
}

inline Image ImageOf(const Pixmap& pixmap)
{
  Image image = MakeImage(pixmap.width, pixmap.height, 0);
  for (int32_t y = 0; y < pixmap.height; ++y)
    for (int32_t x = 0; x < pixmap.width; ++x)
      image.argb[static_cast<size_t>(y) * pixmap.width + x] = pixmap.ReadPixel(x, y);
  return image;
}

// Every cut-off copy of a file gives nothing or, once it holds all the data
// the decoder needs, exactly the whole file's image. The stream hides its
// size, so each cut is met inside the header, palette or rows where it lies.
inline void ExpectPrefixesGiveNothingOrTheWhole(PixmapLoader& loader, const std::string& bytes)
{
  const PixmapRef whole = LoadBytes(loader, bytes, StreamSize::HIDDEN);
  ASSERT_TRUE(whole);
  const Image expected = ImageOf(*whole);
  size_t firstDecoded = bytes.size();
  for (size_t length = 0; length < bytes.size(); ++length) {
    const PixmapRef part = LoadBytes(loader, bytes.substr(0, length), StreamSize::HIDDEN);
    if (!part) {
      ASSERT_EQ(firstDecoded, bytes.size()) << "a cut at " << length << " gives nothing after one at " << firstDecoded
                                            << " decoded";
      continue;
    }
    firstDecoded = std::min(firstDecoded, length);
    ASSERT_EQ(part->format, whole->format) << "cut at " << length;
    ASSERT_TRUE(ImageOf(*part) == expected) << "cut at " << length;
  }
}

} // namespace test
