#include "image/write/deflate_search_work.h"

#include <algorithm>
#include <array>

#include "image/write/deflate_range_driver.h"
#include "image/write/png_filtered_bytes.h"

namespace {

// zlib's constants at level 9 with the window and memory level the writer
// uses (image/write/deflate_zlib.cpp): strings of 3 bytes hashed into 15 bits,
// matches of 3 to 258 bytes reaching back at most the window less the
// lookahead zlib keeps, a quarter of the chain past a match of 32, no
// search past a match of 258, and under the default strategy no 3-byte
// match from further than 4096 bytes back.
constexpr int32_t MIN_MATCH = 3;
constexpr int32_t MAX_MATCH = 258;
constexpr int32_t HASH_BITS = 15;
constexpr int32_t HASH_SHIFT = 5;
constexpr int32_t HASH_MASK = (1 << HASH_BITS) - 1;
constexpr int64_t WINDOW_BYTES = int64_t{1} << DEFLATE_WINDOW_BITS;
constexpr int64_t MAX_DISTANCE = WINDOW_BYTES - (MAX_MATCH + MIN_MATCH + 1);
constexpr int32_t GOOD_LENGTH = 32;
constexpr int32_t LAZY_LENGTH = 258;
constexpr int32_t NICE_LENGTH = 258;
constexpr int32_t FILTERED_SHORTEST = 6;
constexpr int64_t TOO_FAR = 4096;
constexpr int32_t NONE = -1;

// The hash chains over one buffer of at most a window and a band: a
// position's link is kept by position, never wrapped.
class HashChains {
public:
  HashChains(const uint8_t* data, int64_t size) : _data(data), _links(static_cast<size_t>(size), NONE)
  {
    _heads.fill(NONE);
  }

  // Files the string at position and returns the newest earlier one of
  // its hash, or NONE.
  int32_t Insert(int64_t position)
  {
    const uint32_t hash = (_data[position] << (2 * HASH_SHIFT) ^ _data[position + 1] << HASH_SHIFT ^
                           _data[position + 2]) & HASH_MASK;
    const int32_t before = _heads[hash];
    _links[static_cast<size_t>(position)] = before;
    _heads[hash] = static_cast<int32_t>(position);
    return before;
  }

  int32_t Next(int32_t position) const { return _links[static_cast<size_t>(position)]; }

private:
  const uint8_t* _data;
  std::array<int32_t, size_t{1} << HASH_BITS> _heads;
  std::vector<int32_t> _links;
};

struct Match {
  int32_t length;
  int32_t start;
  int32_t steps; // candidates looked at
};

// zlib's longest_match: the longest string before position on its chain
// from candidate that is longer than shortest, walking at most chain
// candidates and stopping at one of nice bytes.
Match LongestMatch(const uint8_t* data, const HashChains& chains, int64_t position, int32_t candidate,
                   int32_t shortest, int32_t chain, int32_t nice)
{
  const int64_t limit = position > MAX_DISTANCE ? position - MAX_DISTANCE : NONE;
  Match best{shortest, NONE, 0};
  do {
    ++best.steps;
    const uint8_t* scan = data + position;
    const uint8_t* earlier = data + candidate;
    if (earlier[best.length] != scan[best.length] || earlier[0] != scan[0] || earlier[1] != scan[1])
      continue;
    int32_t length = 2;
    while (length < nice && earlier[length] == scan[length])
      ++length;
    if (length > best.length) {
      best.length = length, best.start = candidate;
      if (length >= nice)
        break;
    }
  } while ((candidate = chains.Next(candidate)) > limit && --chain != 0);
  return best;
}

} // namespace

void CountSearchWork(const uint8_t* data, int64_t primed, int64_t size, bool filtered,
                     std::span<const int32_t> chainLimits, int64_t mostSteps, SearchWork& work)
{
  work.steps.resize(chainLimits.size());
  int64_t walked = 0;
  const int32_t longestChain = *std::max_element(chainLimits.begin(), chainLimits.end());
  HashChains chains(data, size);
  const int64_t lastString = size - MIN_MATCH;
  for (int64_t position = 0; position < primed && position <= lastString; ++position)
    chains.Insert(position);
  // deflate_slow: a match found at one byte is kept only if the next byte
  // finds none longer; the bytes a kept match covers are filed unsearched.
  int32_t matchLength = MIN_MATCH - 1, matchStart = NONE;
  int64_t position = primed;
  while (position < size && walked < mostSteps) {
    const int32_t head = position <= lastString ? chains.Insert(position) : NONE;
    const int32_t previousLength = matchLength;
    matchLength = MIN_MATCH - 1;
    const auto nice = static_cast<int32_t>(std::min<int64_t>(NICE_LENGTH, size - position));
    if (head != NONE && previousLength < std::min(LAZY_LENGTH, nice) && position - head <= MAX_DISTANCE) {
      const int32_t chain = previousLength >= GOOD_LENGTH ? longestChain >> 2 : longestChain;
      const Match match = LongestMatch(data, chains, position, head, previousLength, chain, nice);
      walked += match.steps;
      for (size_t i = 0; i < chainLimits.size(); ++i) {
        const int32_t limit = previousLength >= GOOD_LENGTH ? chainLimits[i] >> 2 : chainLimits[i];
        work.steps[i] += std::min(match.steps, std::max(limit, 1));
      }
      if (match.start != NONE)
        matchLength = match.length, matchStart = match.start;
      const bool tooShort = filtered ? matchLength < FILTERED_SHORTEST
                                     : matchLength == MIN_MATCH && position - matchStart > TOO_FAR;
      if (tooShort)
        matchLength = MIN_MATCH - 1;
    }
    if (previousLength >= MIN_MATCH && matchLength <= previousLength) {
      // The match began a byte back; file the rest of its strings.
      const int64_t end = std::min<int64_t>(position - 1 + previousLength, size);
      for (int64_t covered = position + 1; covered < end; ++covered)
        if (covered <= lastString)
          chains.Insert(covered);
      position = end;
      matchLength = MIN_MATCH - 1;
    } else {
      ++position; // a literal, or the byte whose match waits on the next
    }
  }
  work.bytes += position - primed;
}

SearchWork SampleSearchWork(const Pixmap& pixmap, PngFilter filter, int32_t threads,
                            std::span<const int32_t> chainLimits)
{
  SearchWork work;
  work.steps.assign(chainLimits.size(), 0);
  const RowFilterPlan plan = PlanRowFilters(pixmap, filter, threads);
  FilteredBytes filteredBytes(pixmap, plan);
  const int64_t total = filteredBytes.RowBytes() * pixmap.height;
  const int64_t bandBytes = std::max<int64_t>(1, std::min(total / SAMPLE_SHARE, SAMPLE_BYTES) / SAMPLE_BANDS);
  std::vector<uint8_t> buffer;
  for (int32_t band = 0; band < SAMPLE_BANDS; ++band) {
    const int64_t slot = total * band / SAMPLE_BANDS, slotEnd = total * (band + 1) / SAMPLE_BANDS;
    if (slotEnd - slot < bandBytes)
      continue;
    const int64_t begin = slot + (slotEnd - slot - bandBytes) / 2;
    const int64_t primed = std::min(begin, WINDOW_BYTES);
    buffer.clear();
    filteredBytes.Read(begin - primed, begin + bandBytes,
                       [&](const uint8_t* data, int64_t size) { buffer.insert(buffer.end(), data, data + size); });
    CountSearchWork(buffer.data(), primed, static_cast<int64_t>(buffer.size()), filter != PngFilter::NONE,
                    chainLimits, BAND_STEPS, work);
  }
  return work;
}
