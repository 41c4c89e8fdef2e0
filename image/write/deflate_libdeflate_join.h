#pragma once
// Joining raw deflate streams, for the libdeflate engine alone
// (image/write/deflate_libdeflate.cpp): nothing else uses it but its test and its
// fuzz harness. A compressor that works on whole buffers (libdeflate)
// always marks its last block final, and a decoder stops there. To let
// several such streams, compressed on several threads, follow each other as
// one, every stream but the last gets its final mark cleared and an empty
// stored block appended, which ends it on a byte boundary: exactly what a
// sync flush writes. Finding the last block means reading every block's
// codes (no output is produced), so the cost grows with the compressed
// size, not the original one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Bit positions in a raw deflate stream, counted from the first byte's
// lowest bit.
struct DeflateEnds {
  int64_t lastBlock; // where the final block's header begins
  int64_t end;       // one past the final block's end-of-block code
};

// The ends of the stream at the start of data, or nullopt when data holds no
// complete, valid deflate stream.
std::optional<DeflateEnds> FindDeflateEnds(const uint8_t* data, size_t size);

// Makes stream (a complete raw deflate stream) one that another may follow,
// and cuts anything after its end. false, with stream untouched, when it is
// no complete stream.
bool MakeJoinable(std::vector<uint8_t>& stream);
