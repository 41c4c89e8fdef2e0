/*
 * Walks a raw deflate stream block by block, decoding its codes but writing no output, to learn at
 * which bit the last block's header starts and at which bit its data ends. MakeJoinable then
 * clears that block's final flag and appends an empty stored block, which brings the stream to a
 * byte boundary so that another can be appended as whole bytes. Malformed or truncated data makes
 * the walk fail before MakeJoinable has changed anything.
 */
#include "image/write/deflate_libdeflate_join.h"

#include <algorithm>
#include <array>

namespace {

constexpr int MAX_CODE_BITS = 15;
// Codes up to this long are found with one table look-up; longer ones
// (rare) bit by bit.
constexpr int TABLE_BITS = 9;
constexpr int LITERAL_LENGTH_SYMBOLS = 288;
constexpr int DISTANCE_SYMBOLS = 32;
constexpr int END_OF_BLOCK = 256;
constexpr int LAST_LENGTH_SYMBOL = 285;
constexpr int LAST_DISTANCE_SYMBOL = 29;

constexpr uint8_t LENGTH_EXTRA_BITS[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t DISTANCE_EXTRA_BITS[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of its code length code.
constexpr uint8_t CODE_LENGTH_ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Bits from the lowest of each byte up. Reading past the end gives zeros and
// is noticed by Position passing the data's bits.
class BitReader {
public:
  BitReader(const uint8_t* data, size_t size) : _data(data), _size(size) {}

  int64_t Position() const { return _position; }
  bool PastEnd() const { return _position > static_cast<int64_t>(_size) * 8; }

  // Looks ahead without moving Position, so peeking 15 bits near the end does not count as reading
  // past it. The calls here ask for at most 16 bits, which leaves the 64-bit buffer ample room for
  // the last byte loaded.
  uint32_t Peek(int count)
  {
    while (_count < count) {
      const uint64_t byte = _next < _size ? _data[_next] : 0;
      _buffer |= byte << _count;
      _count += 8;
      ++_next;
    }
    return static_cast<uint32_t>(_buffer & ((uint64_t{1} << count) - 1));
  }
  void Drop(int count)
  {
    _buffer >>= count;
    _count -= count;
    _position += count;
  }
  uint32_t Take(int count)
  {
    const uint32_t bits = Peek(count);
    Drop(count);
    return bits;
  }
  // To the next byte boundary, then count whole bytes on.
  void SkipBytes(int64_t count)
  {
    // Counted from _position, not _next, since the buffer may already hold bytes that were only
    // peeked at. From bit 13 with count 0 the target is (13 + 7) / 8 = byte 2, bit 16.
    const int64_t target = (_position + 7) / 8 + count;
    _buffer = 0;
    _count = 0;
    _position = target * 8;
    // _next is capped just past the data, while _position keeps the full target, so PastEnd still
    // notices a stored length that is too large.
    _next = static_cast<size_t>(std::min<int64_t>(target, static_cast<int64_t>(_size) + 1));
  }

private:
  const uint8_t* _data;
  size_t _size;
  size_t _next = 0;
  uint64_t _buffer = 0;
  int _count = 0;
  int64_t _position = 0;
};

// A canonical Huffman code, as deflate builds it from code lengths.
class HuffmanCode {
public:
  // false for lengths that over-subscribe the code. A code with unused
  // values is taken; reading an unused value fails.
  bool Build(const uint8_t* lengths, int count)
  {
    _counts.fill(0);
    for (int i = 0; i < count; ++i)
      ++_counts[lengths[i]];
    _counts[0] = 0;
    // Codes still free at the present length; each further bit doubles them. Lengths 1, 2, 2 leave
    // 1, then 0: a complete code. Three lengths of 1 give 2 - 3 = -1 and are refused.
    int left = 1;
    for (int bits = 1; bits <= MAX_CODE_BITS; ++bits) {
      left = left * 2 - _counts[bits];
      if (left < 0)
        return false;
    }
    // Where each length's symbols start in _symbols, which is sorted by length and then by symbol:
    // the order in which canonical codes are handed out.
    std::array<int, MAX_CODE_BITS + 2> offsets{};
    for (int bits = 1; bits <= MAX_CODE_BITS; ++bits)
      offsets[bits + 1] = offsets[bits] + _counts[bits];
    for (int symbol = 0; symbol < count; ++symbol)
      if (lengths[symbol])
        _symbols[offsets[lengths[symbol]]++] = static_cast<uint16_t>(symbol);

    // Codes are sent from their highest bit, the reader gives the lowest
    // first: the table is indexed by the code's bits reversed.
    _table.fill(0);
    int code = 0, index = 0;
    for (int bits = 1; bits <= TABLE_BITS; ++bits) {
      for (int i = 0; i < _counts[bits]; ++i, ++code, ++index) {
        const uint32_t reversed = Reverse(static_cast<uint32_t>(code), bits);
        // The length, at most 9, takes the low four bits and the symbol the rest. It is never 0,
        // so 0 can mark an index with no short code.
        const auto entry = static_cast<uint16_t>(_symbols[index] << 4 | bits);
        // The bits above the code belong to whatever follows it, so every index ending in the
        // reversed code gets the entry. Code 110 reversed is 3 and fills 3, 11, 19 and so on, 64
        // entries.
        for (uint32_t fill = reversed; fill < (1u << TABLE_BITS); fill += 1u << bits)
          _table[fill] = entry;
      }
      code <<= 1;
    }
    return true;
  }

  // The next symbol, or -1 for a value no symbol has.
  int Decode(BitReader& bits) const
  {
    const uint16_t entry = _table[bits.Peek(TABLE_BITS)];
    if (entry) {
      bits.Drop(entry & 0xF);
      return entry >> 4;
    }
    // The code is longer than TABLE_BITS or unused. The loop lengthens it bit by bit: first is the
    // lowest code of the present length, index that code's place in _symbols, and a code less than
    // count above first is a match.
    const uint32_t next = bits.Peek(MAX_CODE_BITS);
    int code = 0, first = 0, index = 0;
    for (int length = 1; length <= MAX_CODE_BITS; ++length) {
      code |= static_cast<int>(next >> (length - 1) & 1);
      const int count = _counts[length];
      if (code - first < count) {
        bits.Drop(length);
        return _symbols[index + code - first];
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

private:
  static uint32_t Reverse(uint32_t code, int bits)
  {
    uint32_t reversed = 0;
    for (int i = 0; i < bits; ++i, code >>= 1)
      reversed = reversed << 1 | (code & 1);
    return reversed;
  }

  std::array<uint16_t, MAX_CODE_BITS + 1> _counts{};
  std::array<uint16_t, LITERAL_LENGTH_SYMBOLS> _symbols{};
  std::array<uint16_t, 1u << TABLE_BITS> _table{};
};

bool BuildFixed(HuffmanCode& literals, HuffmanCode& distances)
{
  uint8_t lengths[LITERAL_LENGTH_SYMBOLS];
  // Symbols 286 and 287 and distances 30 and 31 have codes here because the fixed code is built
  // with them; SkipCodes refuses them when they turn up as data.
  for (int i = 0; i < LITERAL_LENGTH_SYMBOLS; ++i)
    lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  uint8_t distanceLengths[DISTANCE_SYMBOLS];
  for (uint8_t& length : distanceLengths)
    length = 5;
  return literals.Build(lengths, LITERAL_LENGTH_SYMBOLS) && distances.Build(distanceLengths, DISTANCE_SYMBOLS);
}

bool ReadDynamic(BitReader& bits, HuffmanCode& literals, HuffmanCode& distances)
{
  const int literalCount = static_cast<int>(bits.Take(5)) + 257;
  const int distanceCount = static_cast<int>(bits.Take(5)) + 1;
  const int codeLengthCount = static_cast<int>(bits.Take(4)) + 4;
  // The five-bit fields could give as many as 288 and 32.
  if (literalCount > 286 || distanceCount > 30)
    return false;
  uint8_t codeLengthLengths[19] = {};
  for (int i = 0; i < codeLengthCount; ++i)
    codeLengthLengths[CODE_LENGTH_ORDER[i]] = static_cast<uint8_t>(bits.Take(3));
  HuffmanCode codeLengths;
  if (!codeLengths.Build(codeLengthLengths, 19))
    return false;

  // Literal and distance lengths form one sequence, and a repeat may run from the first into the
  // second, so they are split only when the codes are built.
  uint8_t lengths[LITERAL_LENGTH_SYMBOLS + DISTANCE_SYMBOLS] = {};
  const int total = literalCount + distanceCount;
  for (int i = 0; i < total;) {
    const int symbol = codeLengths.Decode(bits);
    if (symbol < 0 || bits.PastEnd())
      return false;
    if (symbol < 16) {
      lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t value = 0;
    int repeat = 0;
    if (symbol == 16) {
      // Symbol 16 repeats the length before it, so it cannot come first.
      if (i == 0)
        return false;
      value = lengths[i - 1];
      repeat = 3 + static_cast<int>(bits.Take(2));
    } else if (symbol == 17) {
      repeat = 3 + static_cast<int>(bits.Take(3));
    } else {
      repeat = 11 + static_cast<int>(bits.Take(7));
    }
    // Checked before writing, which keeps the repeat within lengths.
    if (i + repeat > total)
      return false;
    while (repeat-- > 0)
      lengths[i++] = value;
  }
  // Without this code the block could never end.
  if (lengths[END_OF_BLOCK] == 0)
    return false;
  return literals.Build(lengths, literalCount) && distances.Build(lengths + literalCount, distanceCount);
}

// Reads one block's codes up to its end-of-block code.
bool SkipCodes(BitReader& bits, const HuffmanCode& literals, const HuffmanCode& distances)
{
  for (;;) {
    const int symbol = literals.Decode(bits);
    // Past the end the reader gives zeros, which may decode as literals for ever; PastEnd is what
    // stops the loop then.
    if (symbol < 0 || bits.PastEnd())
      return false;
    if (symbol < END_OF_BLOCK)
      continue;
    if (symbol == END_OF_BLOCK)
      return true;
    if (symbol > LAST_LENGTH_SYMBOL)
      return false;
    // Extra bits only need stepping over. Symbol 265, for example, is entry 8 and has one.
    // Distances are not checked against the output so far, as none is kept.
    bits.Take(LENGTH_EXTRA_BITS[symbol - 257]);
    const int distance = distances.Decode(bits);
    if (distance < 0 || distance > LAST_DISTANCE_SYMBOL)
      return false;
    bits.Take(DISTANCE_EXTRA_BITS[distance]);
  }
}

} // namespace

std::optional<DeflateEnds> FindDeflateEnds(const uint8_t* data, size_t size)
{
  BitReader bits(data, size);
  HuffmanCode literals, distances;
  for (;;) {
    // Taken before the header is read, so on the final block it is the bit that holds the final
    // flag.
    const int64_t header = bits.Position();
    const bool final = bits.Take(1) != 0;
    const uint32_t type = bits.Take(2);
    if (type == 0) {
      // A stored block's length starts at the next byte boundary, after padding.
      bits.SkipBytes(0);
      const uint32_t length = bits.Take(16);
      if ((bits.Take(16) ^ 0xFFFF) != length)
        return std::nullopt;
      bits.SkipBytes(length);
    } else if (type == 1 || type == 2) {
      const bool built = type == 1 ? BuildFixed(literals, distances) : ReadDynamic(bits, literals, distances);
      if (!built || !SkipCodes(bits, literals, distances))
        return std::nullopt;
    } else {
      return std::nullopt;
    }
    if (bits.PastEnd())
      return std::nullopt;
    // The end is a bit position, seldom on a byte boundary, and anything after the final block is
    // left unread.
    if (final)
      return DeflateEnds{header, bits.Position()};
  }
}

bool MakeJoinable(std::vector<uint8_t>& stream)
{
  const std::optional<DeflateEnds> ends = FindDeflateEnds(stream.data(), stream.size());
  if (!ends)
    return false;
  // Bit 19, for example, is bit 3 of byte 2.
  stream[static_cast<size_t>(ends->lastBlock / 8)] &= static_cast<uint8_t>(~(1u << (ends->lastBlock % 8)));
  // An empty stored block, not final: three zero header bits, zeros up to
  // the byte boundary, then its length 0 and the length's complement.
  const int64_t storedHeaderEnd = ends->end + 3;
  // With the data ending at bit 45 the header fills bits 45 to 47 and the stream is 6 bytes;
  // ending at bit 46 it reaches bit 48 and needs a seventh.
  stream.resize(static_cast<size_t>((storedHeaderEnd + 7) / 8));
  const int64_t lastByte = ends->end / 8;
  // Bits of the last data byte that belong to the data; the mask clears those above. With the end
  // at bit 45, keep is 5 and the mask 0x1F. With keep 0 the whole byte is new and becomes 0.
  const int keep = static_cast<int>(ends->end % 8);
  if (lastByte < static_cast<int64_t>(stream.size()))
    stream[static_cast<size_t>(lastByte)] &= static_cast<uint8_t>((1u << keep) - 1);
  for (size_t i = static_cast<size_t>(lastByte) + 1; i < stream.size(); ++i)
    stream[i] = 0;
  stream.insert(stream.end(), {0x00, 0x00, 0xFF, 0xFF});
  return true;
}
