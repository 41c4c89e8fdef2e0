// The walk over an animated WebP's chunks against libwebp's demuxer: every
// frame the demuxer gives, the walk gives, in the same bytes, with the same
// placement, duration and modes, including where the container lets a frame
// end early or an ANMF hold no image.

#include <webp/demux.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/read/webp_frame_chunks.h"
#include "tests/fixture_bytes.h"
#include "tests/library_encoders.h"

namespace {

using test::Le32;

const uint8_t* BytesOf(const std::string& file) { return reinterpret_cast<const uint8_t*>(file.data()); }

std::vector<WebPFrameChunk> Walk(const std::string& file) { return ListWebPFrameChunks(BytesOf(file), file.size()); }

// The frames libwebp's demuxer lists, stepping from one to the next; none
// when it refuses the file.
std::vector<WebPFrameChunk> Demux(const std::string& file)
{
  std::vector<WebPFrameChunk> frames;
  const WebPData data{BytesOf(file), file.size()};
  WebPDemuxer* demuxer = WebPDemux(&data);
  if (!demuxer)
    return frames;
  WebPIterator at;
  if (WebPDemuxGetFrame(demuxer, 1, &at)) {
    do
      frames.push_back({at.x_offset, at.y_offset, at.width, at.height, at.fragment.bytes, at.fragment.size,
                        at.duration, at.has_alpha != 0, at.blend_method == WEBP_MUX_BLEND,
                        at.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND});
    while (WebPDemuxNextFrame(&at));
    WebPDemuxReleaseIterator(&at);
  }
  WebPDemuxDelete(demuxer);
  return frames;
}

void ExpectSameFrames(const std::vector<WebPFrameChunk>& ours, const std::vector<WebPFrameChunk>& theirs)
{
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(i);
    const WebPFrameChunk &a = ours[i], &b = theirs[i];
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.durationMs, b.durationMs);
    EXPECT_EQ(a.hasAlpha, b.hasAlpha);
    EXPECT_EQ(a.blends, b.blends);
    EXPECT_EQ(a.clearedAfter, b.clearedAfter);
  }
}

test::Image Pattern(int width, int height, uint32_t seed)
{
  test::Image image = test::MakeImage(width, height, 0);
  for (size_t i = 0; i < image.argb.size(); ++i)
    image.argb[i] = (i % 3 ? 0xFF000000u : 0x80000000u) | ((static_cast<uint32_t>(i) * 2654435761u + seed) & 0xFFFFFF);
  return image;
}

// Four frames: offsets, every blend and disposal, lossy ones with their
// alpha in an ALPH chunk, opaque ones without.
std::string Muxed()
{
  using test::WebPFrame;
  const test::WebPKind lossy = test::WebPKind::Lossy;
  return test::MuxAnimatedWebP(
    12, 10,
    {WebPFrame{Pattern(6, 4, 1), 0, 0, true, false}, WebPFrame{Pattern(5, 7, 2), 4, 2, false, true, lossy, 30},
     WebPFrame{test::MakeImage(12, 10, 0xFF336699), 0, 0, true, true, lossy, 0},
     WebPFrame{Pattern(3, 3, 4), 8, 6, false, false}});
}

// The file with the bytes of chunk into the payload of the ANMF chunk at
// anmf (its size grown to hold them), at its end.
std::string WithinFrame(std::string file, size_t anmf, const std::string& chunk)
{
  const uint32_t size = static_cast<uint8_t>(file[anmf + 4]) | static_cast<uint8_t>(file[anmf + 5]) << 8 |
                        static_cast<uint8_t>(file[anmf + 6]) << 16;
  file.insert(anmf + 8 + size + (size & 1), chunk);
  file.replace(anmf + 4, 4, Le32(size + (size & 1) + static_cast<uint32_t>(chunk.size())));
  file.replace(4, 4, Le32(static_cast<uint32_t>(file.size() - 8)));
  return file;
}

std::string Chunk(const std::string& tag, const std::string& payload)
{
  return tag + Le32(static_cast<uint32_t>(payload.size())) + payload + std::string(payload.size() % 2, '\0');
}

TEST(WebPFrameChunks, EveryFrameAsTheDemuxerListsIt)
{
  const std::string muxed = Muxed();
  const size_t firstFrame = muxed.find("ANMF"), secondFrame = muxed.find("ANMF", firstFrame + 8);
  ASSERT_NE(secondFrame, std::string::npos);
  const auto anmfBytes = [&](size_t anmf) { return muxed.find("ANMF", anmf + 8) - anmf; };
  std::string withTail = muxed + "trailing bytes past the RIFF chunk";
  std::string unknownBetween = muxed;
  unknownBetween.insert(secondFrame, Chunk("ZZZZ", "odd"));
  unknownBetween.replace(4, 4, Le32(static_cast<uint32_t>(unknownBetween.size() - 8)));
  struct Case {
    const char* name;
    std::string file;
    size_t frames;
  };
  const Case cases[] = {
    {"the animation encoder's", test::EncodeAnimatedWebP({Pattern(5, 3, 7), Pattern(5, 3, 8), Pattern(5, 3, 9)}), 3},
    {"the muxer's, every mode", muxed, 4},
    {"bytes past the RIFF chunk", withTail, 4},
    {"a chunk of no frame between two frames, odd-sized", unknownBetween, 4},
    // The demuxer ends a frame at its first chunk that is not its own and
    // reads the rest of the ANMF as chunks of the file.
    {"a chunk of no frame inside an ANMF, after the image", WithinFrame(muxed, firstFrame, Chunk("ZZZZ", "abcd")), 4},
    {"a frame inside an ANMF, after the image",
     WithinFrame(muxed, firstFrame, muxed.substr(secondFrame, anmfBytes(secondFrame))), 5},
    // An ANMF without an image is no frame.
    {"an empty frame", WithinFrame(muxed, secondFrame, Chunk("ANMF", std::string(16, '\0'))), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<WebPFrameChunk> theirs = Demux(c.file);
    ASSERT_EQ(theirs.size(), c.frames);
    ExpectSameFrames(Walk(c.file), theirs);
  }
}

TEST(WebPFrameChunks, WhatTheWalkRefuses)
{
  const std::string muxed = Muxed();
  const size_t anmf = muxed.find("ANMF");
  const size_t anim = muxed.find("ANIM");
  const auto patched = [&](size_t at, const std::string& bytes) {
    std::string file = muxed;
    file.replace(at, bytes.size(), bytes);
    return file;
  };
  std::string frameBeforeParams = muxed;
  frameBeforeParams.replace(anim, 4, "ZZZZ");
  const std::string cases[] = {
    muxed.substr(0, muxed.size() - 1),                      // the RIFF chunk cut short
    patched(anmf + 4, Le32(0xFFFFFF00)),                    // an ANMF past the RIFF chunk
    patched(anmf + 4, Le32(14)),                            // an ANMF too short for its header
    patched(anmf + 8 + 6, "\xFF\xFF\xFF\xFF\xFF\xFF"),      // declared sides of 2^48 pixels
    patched(anmf + 8 + 16, "ALPH"),                         // an ALPH chunk and no image
    patched(muxed.find("VP8X") + 8, std::string(1, '\0')),  // no animation flag
    frameBeforeParams,
    patched(4, Le32(2)),                                    // a RIFF chunk too small for a header
    WithinFrame(muxed, anmf, Chunk("VP8X", std::string(10, '\0'))),
  };
  for (const std::string& file : cases) {
    SCOPED_TRACE(&file - cases);
    EXPECT_TRUE(Demux(file).empty());
    EXPECT_TRUE(Walk(file).empty());
  }
}

} // namespace
