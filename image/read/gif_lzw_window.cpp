// The data: a minimum code size, then blocks of up to 255 bytes holding
// codes packed least significant bit first. Codes below the clear code are
// indices; the clear code empties the table, the end code ends the data,
// and every code after the first since a clear adds to the table the string
// before it followed by the first index of its own (of the string before
// it, when the code is the very entry being added). Each entry keeps its
// length, so a code is placed in the image without spelling it out; only a
// string that reaches the window is spelled, once, into a scratch buffer.

#include "image/read/gif_lzw_window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t TABLE_SIZE = 4096; // entries of 12-bit codes
constexpr int MAX_CODE_BITS = 12;

// The codes of the image's data blocks, read through giflib.
class CodeReader {
public:
  explicit CodeReader(GifFileType* gif) : _gif(gif) {}

  // Reads the first block; codeSize gets the minimum code size, which
  // giflib has checked to be 8 at most.
  bool Start(int& codeSize) { return DGifGetCode(_gif, &codeSize, &_block) != GIF_ERROR; }

  // The next code of bits bits; false when the blocks end first.
  bool Read(int bits, int32_t& code)
  {
    while (_held < bits) {
      if (!_block)
        return false;
      if (_next > _block[0]) {
        if (DGifGetCodeNext(_gif, &_block) == GIF_ERROR)
          return false;
        _next = 1;
        continue;
      }
      _bits |= uint32_t{_block[_next++]} << _held;
      _held += 8;
    }
    code = static_cast<int32_t>(_bits & ((1u << bits) - 1));
    _bits >>= bits;
    _held -= bits;
    return true;
  }

  // Reads the blocks left, through the empty one that ends the data.
  bool SkipRest()
  {
    while (_block)
      if (DGifGetCodeNext(_gif, &_block) == GIF_ERROR)
        return false;
    return true;
  }

private:
  GifFileType* _gif;
  GifByteType* _block = nullptr; // its length, then its bytes
  int _next = 1;                 // the block's next byte
  uint32_t _bits = 0;
  int _held = 0;
};

struct Table {
  std::array<uint16_t, TABLE_SIZE> prefix;
  std::array<uint16_t, TABLE_SIZE> length;
  std::array<GifPixelType, TABLE_SIZE> last;
  std::array<GifPixelType, TABLE_SIZE> first;
};

// Spells code's string of length indices into out.
void Spell(const Table& table, int32_t code, int32_t length, GifPixelType* out)
{
  for (int32_t i = length - 1; i > 0; --i) {
    out[i] = table.last[static_cast<size_t>(code)];
    code = table.prefix[static_cast<size_t>(code)];
  }
  out[0] = table.last[static_cast<size_t>(code)];
}

// The stored rows of an image in one to four passes, each pass rows start,
// start + step ... of the image; the wanted rows of each pass come first in
// it, so the wanted stored rows are one run a pass.
class StoredRows {
public:
  explicit StoredRows(const GifWindow& window)
  {
    constexpr int32_t starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    const auto rowsFrom = [](int32_t start, int32_t step, int32_t end) {
      return end > start ? (int64_t{end} - start + step - 1) / step : 0;
    };
    int64_t first = 0;
    for (int i = 0; i < (window.interlaced ? 4 : 1); ++i) {
      const int32_t start = window.interlaced ? starts[i] : 0, step = window.interlaced ? steps[i] : 1;
      _passes[_count++] = {first, rowsFrom(start, step, window.rows), start, step};
      first += rowsFrom(start, step, window.height);
    }
  }

  // The first wanted stored row from stored row on, or -1.
  int64_t NextWanted(int64_t row) const
  {
    for (int i = 0; i < _count; ++i)
      if (row < _passes[i].first + _passes[i].wanted)
        return std::max(row, _passes[i].first);
    return -1;
  }

  // The image row of a wanted stored row.
  int32_t ImageRow(int64_t row) const
  {
    int i = _count - 1;
    while (row < _passes[i].first)
      --i;
    return static_cast<int32_t>(_passes[i].start + (row - _passes[i].first) * _passes[i].step);
  }

private:
  struct Pass {
    int64_t first = 0;  // its first stored row
    int64_t wanted = 0; // how many of its rows are wanted
    int32_t start = 0, step = 1;
  };
  Pass _passes[4];
  int _count = 0;
};

// Where the decoded indices go: stored position pos on, in rows of
// window.width; the wanted ones into row, handed on once a row's are all in.
class WindowWriter {
public:
  WindowWriter(const GifWindow& window, const GifRowSink& onRow)
      : _window(window), _onRow(onRow), _stored(window), _row(static_cast<size_t>(window.columns))
  {
  }

  int64_t Position() const { return _pos; }

  // Places code's string, length indices, at the current position; those
  // past the image's last pixel are dropped. Stretches of unwanted pixels
  // are stepped over whole.
  void Place(const Table& table, int32_t code, int32_t length, int64_t total)
  {
    const int64_t start = _pos, end = std::min(_pos + length, total);
    bool spelt = false;
    while (_pos < end) {
      const int64_t storedRow = _pos / _window.width;
      const auto x = static_cast<int32_t>(_pos - storedRow * _window.width);
      // The next wanted pixel: this one, or the first of the next wanted row.
      const int64_t row = _stored.NextWanted(x < _window.columns ? storedRow : storedRow + 1);
      const int64_t next = row < 0 ? end : row == storedRow ? _pos : row * _window.width;
      if (next >= end) {
        _pos = end;
        return;
      }
      if (next != _pos) {
        _pos = next;
        continue;
      }
      if (!spelt) {
        Spell(table, code, length, _string.data());
        spelt = true;
      }
      const auto n = static_cast<int32_t>(std::min<int64_t>(end - _pos, _window.columns - x));
      std::memcpy(_row.data() + x, _string.data() + (_pos - start), static_cast<size_t>(n));
      _pos += n;
      if (x + n == _window.columns)
        _onRow(_stored.ImageRow(storedRow), _row.data());
    }
  }

private:
  const GifWindow& _window;
  const GifRowSink& _onRow;
  const StoredRows _stored;
  std::vector<GifPixelType> _row;
  std::array<GifPixelType, TABLE_SIZE> _string{};
  int64_t _pos = 0;
};

} // namespace

bool DecodeGifWindow(GifFileType* gif, const GifWindow& window, const GifRowSink& onRow)
{
  CodeReader reader(gif);
  int codeSize = 0;
  if (!reader.Start(codeSize) || codeSize < 0 || codeSize > 8)
    return false;
  const int32_t clear = 1 << codeSize, end = clear + 1;
  const auto table = std::make_unique<Table>();
  for (int32_t i = 0; i < clear; ++i) {
    table->length[static_cast<size_t>(i)] = 1;
    table->last[static_cast<size_t>(i)] = table->first[static_cast<size_t>(i)] = static_cast<GifPixelType>(i);
  }

  // bits widens when the count of codes read since a clear passes what
  // bits can hold, as giflib counts them: from clear + 2 up, one a code,
  // to 4097 at most. next is the entry the next code adds.
  int bits = codeSize + 1;
  int32_t limit = 1 << bits, counted = clear + 2, next = clear + 2, previous = -1;
  const int64_t total = int64_t{window.width} * window.height;
  WindowWriter writer(window, onRow);
  while (writer.Position() < total) {
    int32_t code = 0;
    if (!reader.Read(bits, code))
      return false;
    if (counted <= TABLE_SIZE && ++counted > limit && bits < MAX_CODE_BITS) {
      limit <<= 1;
      ++bits;
    }
    if (code == clear) {
      bits = codeSize + 1;
      limit = 1 << bits;
      counted = next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end || (code > clear && code >= next && (previous < 0 || code > next)))
      return false;
    if (previous >= 0 && next < TABLE_SIZE) {
      // The string before, and the first index of this code's string, or of
      // the string before when this code is the entry being made.
      const auto p = static_cast<size_t>(previous), n = static_cast<size_t>(next);
      table->prefix[n] = static_cast<uint16_t>(previous);
      table->first[n] = table->first[p];
      table->last[n] = table->first[static_cast<size_t>(code == next ? previous : code)];
      table->length[n] = static_cast<uint16_t>(table->length[p] + 1);
      ++next;
    }
    writer.Place(*table, code, table->length[static_cast<size_t>(code)], total);
    previous = code;
  }
  return reader.SkipRest();
}
