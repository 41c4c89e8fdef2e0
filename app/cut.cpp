#include "app/cut.h"

#include <cstring>
#include <new>

#include "image/pixel_memory.h"

namespace {

// One flag per sheet pixel, packed in bits. The block is mapped lazily, so
// pages the flood fills never reach cost nothing.
class VisitedBits {
public:
  VisitedBits(int32_t width, int32_t height)
      : _width(static_cast<size_t>(width)),
        _bytes((_width * static_cast<size_t>(height) + 7) / 8),
        _bits(AllocateZeroedBlock(_bytes))
  {
    if (!_bits)
      throw std::bad_alloc();
  }
  ~VisitedBits() { FreePixelBlock(_bits, _bytes); }
  VisitedBits(const VisitedBits&) = delete;
  VisitedBits& operator=(const VisitedBits&) = delete;

  bool Test(int32_t x, int32_t y) const
  {
    const size_t i = Index(x, y);
    return _bits[i >> 3] & (1u << (i & 7));
  }
  void Set(int32_t x, int32_t y)
  {
    const size_t i = Index(x, y);
    _bits[i >> 3] = static_cast<uint8_t>(_bits[i >> 3] | (1u << (i & 7)));
  }

private:
  size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * _width + static_cast<size_t>(x); }

  size_t _width;
  size_t _bytes;
  uint8_t* _bits;
};

// Memory for the sprites' copies, handed out from large blocks: thousands of
// small heap blocks would each bring fresh pages, and a page fault per 4 KiB
// costs more than the copying. Blocks start small and double, so a small
// sheet asks for little. Each sprite keeps its block alive.
class SpriteArena {
public:
  PixmapRef Create(int32_t width, int32_t height)
  {
    const int64_t bytes = (int64_t{width} * height * 4 + 15) / 16 * 16;
    if (!_block || _used + bytes > static_cast<int64_t>(_block->size())) {
      _block = PixelBlock::Allocate(static_cast<size_t>(std::max(bytes, _nextBlock)));
      if (!_block)
        throw std::bad_alloc();
      _used = 0;
      _nextBlock = std::min(_nextBlock * 2, LARGEST_BLOCK);
    }
    PixmapRef sprite = TPixmap::CreateStatic(_block->bytes() + _used, width, height, int64_t{width} * 4, FORMAT_RGBA8888);
    sprite->_source = _block;
    _used += bytes;
    return sprite;
  }

private:
  static constexpr int64_t LARGEST_BLOCK = int64_t{16} << 20;
  int64_t _nextBlock = int64_t{64} << 10;
  std::shared_ptr<PixelBlock> _block;
  int64_t _used = 0;
};

// The cost of cutting grows with the sheet's pixels, whatever the number of
// sprites: pixels only ever turn into background, so the content's box only
// shrinks, every scan resumes where it last stopped, and one visited flag
// per sheet pixel serves every flood fill (a pixel a fill has visited is
// erased with its box and never looked at again).
class SheetCutter {
public:
  SheetCutter(PixmapRef sheet, uint32_t colour, const CutOptions& options)
      : _sheet(std::move(sheet)),
        _background(RgbaWord(colour)),
        _alphaShift(static_cast<uint32_t>(__builtin_ctz(RgbaWord(0xFF000000)))),
        _alphaThreshold(options.alphaThreshold),
        _tolerance(options.tolerance),
        _minArea(options.minArea),
        _limits(options.limits),
        _x1(_sheet->width),
        _y1(_sheet->height),
        _visited(_sheet->width, _sheet->height)
  {
  }

  // Narrows the view [_x0, _x1) x [_y0, _y1) to the content's bounding box;
  // false when no content is left.
  bool TrimView();
  // Takes out the group at the leftmost content pixel of the view's top
  // row and erases its box. Unless the group is smaller than the minimum
  // area, gives a copy of the box, placed where it lay in the sheet, and
  // sets viewBox to the box in view coordinates; otherwise gives a Timg
  // without pixels.
  template <bool EightConnected>
  Timg ExtractSprite(PixelRect& viewBox);

private:
  bool IsContent(int32_t x, int32_t y) const
  {
    const uint32_t word = LoadWord(Pixel(x, y));
    if (word == _background || static_cast<int32_t>((word >> _alphaShift) & 0xFF) <= _alphaThreshold)
      return false;
    return _tolerance == 0 || !WithinTolerance(word);
  }
  // Every channel within the tolerance of the background's.
  bool WithinTolerance(uint32_t word) const
  {
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = static_cast<int>((word >> shift) & 0xFF), b = static_cast<int>((_background >> shift) & 0xFF);
      if (a - b > _tolerance || b - a > _tolerance)
        return false;
    }
    return true;
  }
  // A content pixel no fill has reached yet.
  bool IsFree(int32_t x, int32_t y) const { return IsContent(x, y) && !_visited.Test(x, y); }
  uint8_t* Pixel(int32_t x, int32_t y) const { return _sheet->pixels + y * _sheet->pitch + int64_t{x} * 4; }
  // Queues the start of every run of free pixels in row y from x = from to to.
  void QueueRuns(int32_t y, int32_t from, int32_t to);
  // Copies the box [_sx, _ex] x [_sy, _ey] (unless copy is false), then
  // paints it with the background colour.
  PixmapRef CopyAndEraseBox(bool copy);

  PixmapRef _sheet;
  uint32_t _background;
  uint32_t _alphaShift;     // where the alpha byte sits in a loaded word
  int32_t _alphaThreshold;  // -1 when alpha alone makes nothing background
  int32_t _tolerance;
  int64_t _minArea;
  ResultLimits _limits;
  int64_t _boxPixels = 0; // every box's area so far: the copies and the erase work
  int64_t _kept = 0;
  int32_t _x0 = 0, _y0 = 0, _x1, _y1;
  // Where each side's scan resumes: every pixel of the side's current line
  // before the cursor is known to be background.
  int32_t _topCursor = 0, _bottomCursor = 0, _leftCursor = 0, _rightCursor = 0;
  VisitedBits _visited;
  std::vector<TPos> _pending; // starts of runs still to fill
  SpriteArena _sprites;
  int32_t _sx = 0, _sy = 0, _ex = 0, _ey = 0;
};

bool SheetCutter::TrimView()
{
  if (_x0 >= _x1)
    return false; // no columns: a sheet 0 pixels wide holds nothing, however tall
  for (;; ++_y0, _topCursor = _x0) {
    if (_y0 >= _y1)
      return false;
    _topCursor = std::max(_topCursor, _x0);
    while (_topCursor < _x1 && !IsContent(_topCursor, _y0))
      ++_topCursor;
    if (_topCursor < _x1)
      break;
  }
  // Row _y0 holds content, so each scan below stops inside the view.
  for (;; --_y1, _bottomCursor = _x0) {
    _bottomCursor = std::max(_bottomCursor, _x0);
    while (_bottomCursor < _x1 && !IsContent(_bottomCursor, _y1 - 1))
      ++_bottomCursor;
    if (_bottomCursor < _x1)
      break;
  }
  for (;; ++_x0, _leftCursor = _y0) {
    _leftCursor = std::max(_leftCursor, _y0);
    while (_leftCursor < _y1 && !IsContent(_x0, _leftCursor))
      ++_leftCursor;
    if (_leftCursor < _y1)
      break;
  }
  for (;; --_x1, _rightCursor = _y0) {
    _rightCursor = std::max(_rightCursor, _y0);
    while (_rightCursor < _y1 && !IsContent(_x1 - 1, _rightCursor))
      ++_rightCursor;
    if (_rightCursor < _y1)
      break;
  }
  return true;
}

void SheetCutter::QueueRuns(int32_t y, int32_t from, int32_t to)
{
  if (y < _y0 || y >= _y1)
    return;
  bool inRun = false;
  for (int32_t x = from; x <= to; ++x) {
    const bool free = IsFree(x, y);
    if (free && !inRun)
      _pending.push_back({x, y});
    inRun = free;
  }
}

// A scanline fill: each popped position grows into the whole run of free
// pixels around it in its row, and the rows above and below are searched
// for the runs that touch it. The group, and so its box, is the same as any
// other fill order gives.
template <bool EightConnected>
Timg SheetCutter::ExtractSprite(PixelRect& viewBox)
{
  // TrimView left the top scan on the leftmost content pixel of the top row.
  _sx = _ex = _topCursor;
  _sy = _ey = _y0;
  _pending.push_back({_topCursor, _y0});
  int64_t area = 0;
  while (!_pending.empty()) {
    const TPos p = _pending.back();
    _pending.pop_back();
    if (_visited.Test(p.x, p.y))
      continue; // reached through another run meanwhile
    int32_t left = p.x, right = p.x;
    while (left > _x0 && IsFree(left - 1, p.y))
      --left;
    while (right + 1 < _x1 && IsFree(right + 1, p.y))
      ++right;
    for (int32_t x = left; x <= right; ++x)
      _visited.Set(x, p.y);
    area += right - left + 1;
    _sx = std::min(_sx, left);
    _ex = std::max(_ex, right);
    _sy = std::min(_sy, p.y);
    _ey = std::max(_ey, p.y);
    // With corners connecting, the runs one pixel beyond either end touch too.
    const int32_t from = EightConnected ? std::max(left - 1, _x0) : left;
    const int32_t to = EightConnected ? std::min(right + 1, _x1 - 1) : right;
    QueueRuns(p.y - 1, from, to);
    QueueRuns(p.y + 1, from, to);
  }

  const bool keep = area >= _minArea;
  // Counted before the box is copied and erased, so a sheet of nested
  // boxes is refused before it costs anything.
  _boxPixels += int64_t{_ex - _sx + 1} * (_ey - _sy + 1);
  if (_boxPixels > _limits.pixels)
    throw TResultTooLarge::Pixels(_boxPixels, _limits.pixels);
  if (keep && ++_kept > _limits.sprites)
    throw TResultTooLarge::Sprites(_kept, _limits.sprites);
  viewBox = {_sx - _x0, _sy - _y0, _ex - _sx + 1, _ey - _sy + 1};
  PixmapRef pixels = CopyAndEraseBox(keep);
  return keep ? Timg::Create(std::move(pixels), _sx, _sy) : Timg{};
}

PixmapRef SheetCutter::CopyAndEraseBox(bool copy)
{
  // The copy is taken before the erase, so it keeps every pixel of the box
  // as it was, other groups' pieces included; then the whole box goes.
  const int32_t w = _ex - _sx + 1, h = _ey - _sy + 1;
  PixmapRef sprite = copy ? _sprites.Create(w, h) : nullptr;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = Pixel(_sx, _sy + y);
    if (sprite)
      std::memcpy(sprite->PixelPtr(0, y), row, static_cast<size_t>(w) * 4);
    for (int32_t x = 0; x < w; ++x, row += 4)
      std::memcpy(row, &_background, 4);
  }
  return sprite;
}

} // namespace

void CutSprites(uint32_t colour, PixmapRef sheet, const CutOptions& options, const SpriteSink& sink)
{
  if (sheet->format != FORMAT_RGBA8888)
    sheet = sheet->Convert(FORMAT_RGBA8888);
  SheetCutter cutter(std::move(sheet), colour, options);
  PixelRect viewBox;
  while (cutter.TrimView()) {
    Timg sprite = options.eightConnected ? cutter.ExtractSprite<true>(viewBox) : cutter.ExtractSprite<false>(viewBox);
    if (sprite.p)
      sink(std::move(sprite), viewBox);
  }
}

std::vector<Timg> CutSprites(uint32_t colour, PixmapRef sheet, const CutOptions& options)
{
  std::vector<Timg> sprites;
  CutSprites(colour, std::move(sheet), options, [&](Timg sprite, const PixelRect&) { sprites.push_back(std::move(sprite)); });
  return sprites;
}
