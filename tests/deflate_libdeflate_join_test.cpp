// Raw deflate streams from libdeflate, made joinable and put one after
// another, inflate (with zlib) to their inputs one after another, whatever
// kinds of block they hold; what is no complete stream is left alone. The
// walk over the blocks finds the last one where zlib's inflate, stopping at
// every block boundary, finds it.

#include "image/write/deflate_libdeflate_join.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <optional>
#include <random>
#include <string>

namespace test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Compress(const Bytes& input, int level)
{
  const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(level), libdeflate_free_compressor);
  Bytes out(libdeflate_deflate_compress_bound(compressor.get(), input.size()));
  out.resize(libdeflate_deflate_compress(compressor.get(), input.data(), input.size(), out.data(), out.size()));
  return out;
}

// The whole raw stream inflated, or "broken" when it does not end properly.
Bytes Inflate(const Bytes& stream)
{
  z_stream z{};
  inflateInit2(&z, -15);
  Bytes out, block(1 << 16);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = block.data();
    z.avail_out = static_cast<uInt>(block.size());
    status = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), block.data(), z.next_out);
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END || z.avail_in != 0)
    return {'b', 'r', 'o', 'k', 'e', 'n'};
  return out;
}

// The last block's start and end as zlib's inflate finds them, stopping at
// every block boundary (Z_BLOCK): there data_type & 128 is set, & 64 when
// the block just ended was the last, and & 7 counts the bits of the last
// byte taken that are not used yet. nullopt when the stream does not end.
std::optional<DeflateEnds> InflateEnds(const Bytes& stream)
{
  z_stream z{};
  inflateInit2(&z, -15);
  Bytes block(1 << 16);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  std::optional<DeflateEnds> ends;
  int64_t blockStart = 0;
  for (;;) {
    z.next_out = block.data();
    z.avail_out = static_cast<uInt>(block.size());
    const int status = inflate(&z, Z_BLOCK);
    if (status != Z_OK && status != Z_STREAM_END)
      break;
    if (z.data_type & 128) {
      const int64_t boundary = static_cast<int64_t>(z.total_in) * 8 - (z.data_type & 7);
      if (z.data_type & 64) {
        ends = DeflateEnds{blockStart, boundary};
        break;
      }
      blockStart = boundary;
    }
  }
  inflateEnd(&z);
  return ends;
}

Bytes Noise(size_t size, uint32_t seed)
{
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (uint8_t& byte : bytes)
    byte = static_cast<uint8_t>(random());
  return bytes;
}

// Runs of a few values: long matches, dynamic codes.
Bytes Runs(size_t size, uint32_t seed)
{
  std::mt19937 random(seed);
  Bytes bytes;
  while (bytes.size() < size)
    bytes.insert(bytes.end(), std::min<size_t>(random() % 300 + 1, size - bytes.size()),
                 static_cast<uint8_t>(random() % 5));
  return bytes;
}

TEST(DeflateLibdeflateJoin, JoinedStreamsInflateToTheirInputsInOrder)
{
  struct Case {
    const char* name;
    std::vector<Bytes> parts;
  } cases[] = {
      {"tiny parts: fixed codes", {{'a'}, {'b', 'c'}, {'a', 'a', 'a', 'a', 'a'}}},
      {"empty parts", {{}, {'x'}, {}}},
      {"noise: stored blocks", {Noise(70000, 1), Noise(3, 2), Noise(200000, 3)}},
      {"runs: dynamic codes over several blocks", {Runs(500000, 4), Runs(1000, 5), Runs(300000, 6)}},
      {"noise between runs", {Runs(100000, 7), Noise(100000, 8), Runs(100000, 9)}},
  };
  for (const Case& c : cases) {
    for (int level : {1, 6, 12}) {
      SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
      Bytes joined, expected;
      for (size_t i = 0; i < c.parts.size(); ++i) {
        Bytes stream = Compress(c.parts[i], level);
        ASSERT_FALSE(stream.empty());
        const std::optional<DeflateEnds> ends = FindDeflateEnds(stream.data(), stream.size());
        ASSERT_TRUE(ends);
        // The end lies in the last byte: nothing of the stream is cut.
        EXPECT_EQ((ends->end + 7) / 8, static_cast<int64_t>(stream.size()));
        EXPECT_LT(ends->lastBlock, ends->end);
        if (i + 1 < c.parts.size()) {
          ASSERT_TRUE(MakeJoinable(stream));
        }
        joined.insert(joined.end(), stream.begin(), stream.end());
        expected.insert(expected.end(), c.parts[i].begin(), c.parts[i].end());
      }
      EXPECT_TRUE(Inflate(joined) == expected);
    }
  }
}

TEST(DeflateLibdeflateJoin, TheWalkFindsTheLastBlockWhereInflateDoes)
{
  Bytes text;
  for (int i = 0; text.size() < 200000; ++i) {
    const std::string line = "frame " + std::to_string(i * 7919 % 1000) + " at " + std::to_string(i) + "\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  struct Case {
    const char* name;
    Bytes data;
  } cases[] = {
      {"nothing", {}},
      {"one byte", {'a'}},
      {"noise", Noise(150000, 21)},
      {"runs", Runs(400000, 22)},
      {"text", text},
      {"noise after runs", [] {
         Bytes bytes = Runs(120000, 23);
         const Bytes noise = Noise(90000, 24);
         bytes.insert(bytes.end(), noise.begin(), noise.end());
         return bytes;
       }()},
  };
  for (const Case& c : cases) {
    for (int level : {0, 1, 4, 6, 9, 12}) {
      SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
      const Bytes stream = Compress(c.data, level);
      ASSERT_FALSE(stream.empty());
      const std::optional<DeflateEnds> inflated = InflateEnds(stream);
      ASSERT_TRUE(inflated);
      const std::optional<DeflateEnds> walked = FindDeflateEnds(stream.data(), stream.size());
      ASSERT_TRUE(walked);
      EXPECT_EQ(walked->lastBlock, inflated->lastBlock);
      EXPECT_EQ(walked->end, inflated->end);
    }
  }
}

TEST(DeflateLibdeflateJoin, WhatIsNoCompleteStreamIsRefusedAndLeftAlone)
{
  const Bytes whole = Compress(Runs(100000, 10), 6);
  Bytes joinable = whole;
  ASSERT_TRUE(MakeJoinable(joinable));
  Bytes reservedType = whole;
  reservedType[0] |= 0x06; // block type 3
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"nothing", {}},
      {"cut short", Bytes(whole.begin(), whole.end() - 2)},
      {"half of it", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2))},
      {"a block type deflate does not have", reservedType},
      {"a stored block whose length does not match its complement", {0x01, 0x05, 0x00, 0xFA, 0xF0, 1, 2, 3, 4, 5}},
      {"a stored block longer than the data", {0x01, 0x05, 0x00, 0xFA, 0xFF, 1, 2}},
      {"already joinable: no final block", joinable},
      {"noise", Noise(5000, 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(FindDeflateEnds(c.bytes.data(), c.bytes.size()));
    Bytes stream = c.bytes;
    EXPECT_FALSE(MakeJoinable(stream));
    EXPECT_TRUE(stream == c.bytes);
  }
}

} // namespace
} // namespace test
