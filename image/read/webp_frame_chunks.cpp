// The container: "RIFF", its payload size, "WEBP", then chunks of a
// four-byte tag, a little-endian payload size and the payload, padded to an
// even size. An animation opens with VP8X (its flags, the canvas), then ANIM
// and the frames, each an ANMF chunk: offsets, sides, duration and flags,
// then an optional ALPH chunk and one VP8 or VP8L bitstream. Each frame is
// read the way libwebp's demuxer reads it, so that the two agree on what a
// frame holds: the demuxer takes a frame's sides from its bitstream, ends
// the frame at the first chunk that is not one of its own (parsing whatever
// follows as chunks of the file) and skips an ANMF with no image in it.

#include "image/read/webp_frame_chunks.h"

#include <webp/decode.h>

#include <cstring>

namespace {

constexpr size_t RIFF_HEADER_BYTES = 12;  // "RIFF", payload size, "WEBP"
constexpr size_t CHUNK_HEADER_BYTES = 8;  // tag, payload size
constexpr size_t VP8X_PAYLOAD_BYTES = 10; // flags, 3 reserved, canvas sides
constexpr size_t ANIM_PAYLOAD_BYTES = 6;  // background colour, loop count
constexpr size_t ANMF_HEADER_BYTES = 16;  // offsets, sides, duration, flags
// The largest payload a chunk may declare: the RIFF chunk's size is 32 bits.
constexpr uint32_t MAX_PAYLOAD_BYTES = ~0U - CHUNK_HEADER_BYTES - 1;
constexpr uint8_t ANIMATION_FLAG = 0x02;
constexpr uint8_t CLEARED_AFTER_BIT = 0x01;
constexpr uint8_t NO_BLEND_BIT = 0x02;
// A frame's sides may not make 2^32 pixels or more.
constexpr uint64_t MAX_FRAME_AREA = uint64_t{1} << 32;

uint32_t Le24(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16; }
uint32_t Le32(const uint8_t* p) { return Le24(p) | uint32_t{p[3]} << 24; }

// One chunk's header read at pos, its payload checked to end within the
// RIFF chunk's end.
struct Chunk {
  const uint8_t* tag = nullptr;
  size_t payloadAt = 0;
  size_t padded = 0; // the payload's bytes with the pad byte
  bool Is(const char* name) const { return std::memcmp(tag, name, 4) == 0; }
  size_t End() const { return payloadAt + padded; }
};

bool ReadChunk(const uint8_t* bytes, size_t pos, size_t end, Chunk& chunk)
{
  if (end - pos < CHUNK_HEADER_BYTES)
    return false;
  const uint32_t size = Le32(bytes + pos + 4);
  if (size > MAX_PAYLOAD_BYTES)
    return false;
  chunk = {bytes + pos, pos + CHUNK_HEADER_BYTES, size_t{size} + (size & 1)};
  return chunk.padded <= end - chunk.payloadAt;
}

// Reads the frame's own chunks from pos on (an ALPH, then a VP8 or VP8L)
// into frame and moves pos past them. hasImage says whether a bitstream was
// found; false for chunks the demuxer refuses.
bool ReadFrameChunks(const uint8_t* bytes, size_t& pos, size_t end, WebPFrameChunk& frame, bool& hasImage)
{
  size_t alphaAt = 0;
  bool hasAlpha = false;
  hasImage = false;
  if (end - pos < CHUNK_HEADER_BYTES)
    return false;
  for (;;) {
    Chunk chunk;
    if (!ReadChunk(bytes, pos, end, chunk))
      return false;
    if (chunk.Is("ALPH") && !hasAlpha) {
      hasAlpha = true;
      alphaAt = pos;
    } else if (chunk.Is("VP8L") && hasAlpha) {
      return false; // a lossless bitstream carries its own alpha
    } else if ((chunk.Is("VP8 ") || chunk.Is("VP8L")) && !hasImage) {
      WebPBitstreamFeatures features;
      if (WebPGetFeatures(bytes + pos, chunk.End() - pos, &features) != VP8_STATUS_OK)
        return false;
      hasImage = true;
      const size_t start = hasAlpha ? alphaAt : pos;
      frame.data = bytes + start;
      frame.size = chunk.End() - start;
      frame.width = features.width;
      frame.height = features.height;
      frame.hasAlpha = hasAlpha || features.has_alpha;
    } else {
      break; // the next chunk of the file
    }
    pos = chunk.End();
    if (pos == end)
      break;
    if (end - pos < CHUNK_HEADER_BYTES)
      return false;
  }
  // An ALPH chunk alone is a frame cut short.
  return hasImage || !hasAlpha;
}

// Reads the ANMF chunk whose payload starts at chunk.payloadAt and the
// chunks of the frame after its header; pos ends after the last of them.
// added says whether it is a frame (an ANMF without an image is skipped).
bool ReadFrame(const uint8_t* bytes, const Chunk& chunk, size_t end, size_t& pos, WebPFrameChunk& frame,
               bool& added)
{
  if (chunk.padded < ANMF_HEADER_BYTES)
    return false;
  const uint8_t* header = bytes + chunk.payloadAt;
  frame.x = static_cast<int32_t>(2 * Le24(header));
  frame.y = static_cast<int32_t>(2 * Le24(header + 3));
  const uint64_t declaredWidth = uint64_t{1} + Le24(header + 6), declaredHeight = uint64_t{1} + Le24(header + 9);
  frame.durationMs = static_cast<int32_t>(Le24(header + 12));
  frame.clearedAfter = (header[15] & CLEARED_AFTER_BIT) != 0;
  frame.blends = (header[15] & NO_BLEND_BIT) == 0;
  if (declaredWidth * declaredHeight >= MAX_FRAME_AREA)
    return false;
  const size_t first = chunk.payloadAt + ANMF_HEADER_BYTES;
  pos = first;
  if (!ReadFrameChunks(bytes, pos, end, frame, added))
    return false;
  // The frame's chunks lie inside the ANMF chunk.
  return pos - first <= chunk.padded - ANMF_HEADER_BYTES;
}

} // namespace

std::vector<WebPFrameChunk> ListWebPFrameChunks(const uint8_t* bytes, size_t size)
{
  std::vector<WebPFrameChunk> frames;
  if (size < RIFF_HEADER_BYTES + CHUNK_HEADER_BYTES || std::memcmp(bytes, "RIFF", 4) != 0 ||
      std::memcmp(bytes + 8, "WEBP", 4) != 0)
    return frames;
  const uint32_t riffSize = Le32(bytes + 4);
  if (riffSize < CHUNK_HEADER_BYTES || riffSize > MAX_PAYLOAD_BYTES || riffSize > size - CHUNK_HEADER_BYTES)
    return frames;
  const size_t end = size_t{riffSize} + CHUNK_HEADER_BYTES;

  Chunk header;
  if (!ReadChunk(bytes, RIFF_HEADER_BYTES, end, header) || !header.Is("VP8X") ||
      Le32(header.tag + 4) < VP8X_PAYLOAD_BYTES || (bytes[header.payloadAt] & ANIMATION_FLAG) == 0)
    return frames;
  size_t pos = header.End();
  bool animationParams = false;
  while (pos != end) {
    Chunk chunk;
    if (!ReadChunk(bytes, pos, end, chunk) || chunk.Is("VP8X") || chunk.Is("ALPH") || chunk.Is("VP8 ") ||
        chunk.Is("VP8L"))
      return {};
    if (chunk.Is("ANMF")) {
      // The animation's parameters come before its frames.
      WebPFrameChunk frame;
      bool added = false;
      if (!animationParams || !ReadFrame(bytes, chunk, end, pos, frame, added))
        return {};
      if (added)
        frames.push_back(frame);
      continue;
    }
    if (chunk.Is("ANIM")) {
      if (chunk.padded < ANIM_PAYLOAD_BYTES)
        return {};
      animationParams = true;
    }
    pos = chunk.End();
  }
  return frames;
}
