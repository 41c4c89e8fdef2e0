#include "app/sheet_cutter.h"

#include <cstring>

#include "console/dialogue.h"
#include "console/text_ops.h"

namespace {

// The cost of cutting grows with the sheet's pixels, whatever the number of
// sprites: pixels only ever turn into background, so the content's box only
// shrinks, every scan resumes where it last stopped, and one visited flag
// per sheet pixel serves every flood fill.
class SheetCutter {
public:
  SheetCutter(PixmapRef sheet, uint32_t colour, const CutOptions& options)
      : _sheet(std::move(sheet)),
        _background(RgbaWord(colour)),
        // Without the alpha rule the second test of IsContent always holds.
        _alphaMask(options.alphaIsBackground ? RgbaWord(0xFF000000) : 0),
        _transparent(options.alphaIsBackground ? 0 : 1),
        _minArea(options.minArea),
        _x1(_sheet->width),
        _y1(_sheet->height),
        _visited(static_cast<size_t>(_sheet->width) * static_cast<size_t>(_sheet->height), 0)
  {
  }

  // Narrows the view [_x0, _x1) x [_y0, _y1) to the content's bounding box;
  // false when no content is left.
  bool TrimView();
  // Takes out the group at the leftmost content pixel of the view's top
  // row and erases its box. Unless the group is smaller than the minimum
  // area, prints the box in view coordinates and gives a copy of it, placed
  // where it lay in the sheet; otherwise gives a Timg without pixels.
  template <bool EightConnected>
  Timg ExtractSprite();

private:
  bool IsContent(int32_t x, int32_t y) const
  {
    const uint32_t word = LoadWord(Pixel(x, y));
    return word != _background && (word & _alphaMask) != _transparent;
  }
  uint8_t* Pixel(int32_t x, int32_t y) const { return _sheet->pixels + y * _sheet->pitch + int64_t{x} * 4; }
  uint8_t& Visited(int32_t x, int32_t y) { return _visited[static_cast<size_t>(y) * _sheet->width + x]; }
  void Visit(int32_t x, int32_t y);

  PixmapRef _sheet;
  uint32_t _background;
  uint32_t _alphaMask;
  uint32_t _transparent;
  int64_t _minArea;
  int32_t _x0 = 0, _y0 = 0, _x1, _y1;
  // Where each side's scan resumes: every pixel of the side's current line
  // before the cursor is known to be background.
  int32_t _topCursor = 0, _bottomCursor = 0, _leftCursor = 0, _rightCursor = 0;
  std::vector<uint8_t> _visited;
  std::vector<TPos> _queue;
  size_t _queueHead = 0;
  int32_t _sx = 0, _sy = 0, _ex = 0, _ey = 0;
};

bool SheetCutter::TrimView()
{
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

void SheetCutter::Visit(int32_t x, int32_t y)
{
  if (x < _x0 || x >= _x1 || y < _y0 || y >= _y1)
    return;
  uint8_t& visited = Visited(x, y);
  if (visited)
    return;
  visited = 1;
  if (!IsContent(x, y))
    return;
  _queue.push_back({x, y});
  _sx = std::min(_sx, x);
  _ex = std::max(_ex, x);
  _sy = std::min(_sy, y);
  _ey = std::max(_ey, y);
}

template <bool EightConnected>
Timg SheetCutter::ExtractSprite()
{
  // TrimView left the top scan on the leftmost content pixel of the top row.
  const TPos seed{_topCursor, _y0};
  _sx = _ex = seed.x;
  _sy = _ey = seed.y;
  Visited(seed.x, seed.y) = 1;
  _queue.push_back(seed);
  int64_t area = 0;
  // Breadth first; the group and so its box do not depend on the order.
  while (_queueHead < _queue.size()) {
    const TPos p = _queue[_queueHead++];
    ++area;
    Visit(p.x + 1, p.y);
    Visit(p.x, p.y + 1);
    Visit(p.x - 1, p.y);
    Visit(p.x, p.y - 1);
    if constexpr (EightConnected) {
      Visit(p.x + 1, p.y + 1);
      Visit(p.x - 1, p.y + 1);
      Visit(p.x - 1, p.y - 1);
      Visit(p.x + 1, p.y - 1);
    }
    // Drop the consumed front now and then: the queue holds the fill's
    // frontier, not the whole group.
    if (_queueHead > 4096 && _queueHead * 2 > _queue.size()) {
      _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(_queueHead));
      _queueHead = 0;
    }
  }
  _queue.clear();
  _queueHead = 0;

  const int32_t w = _ex - _sx + 1, h = _ey - _sy + 1;
  Timg sprite;
  if (area >= _minArea) {
    PrintLine(u"sx: " + IntToText(_sx - _x0) + u", sy: " + IntToText(_sy - _y0) + u", ex: " + IntToText(_ex - _x0) +
              u", ey: " + IntToText(_ey - _y0));
    // Copy the box as it is, other groups' pieces included, then erase it all.
    sprite = Timg::Create(_sheet->Window(_sx, _sy, w, h)->Copy(), _sx, _sy);
  }
  for (int32_t y = _sy; y <= _ey; ++y) {
    uint8_t* p = Pixel(_sx, y);
    for (int32_t x = 0; x < w; ++x, p += 4)
      std::memcpy(p, &_background, 4);
  }
  return sprite;
}

} // namespace

std::vector<Timg> CutSprites(uint32_t colour, PixmapRef sheet, const CutOptions& options)
{
  if (sheet->format != FORMAT_RGBA8888)
    sheet = sheet->Convert(FORMAT_RGBA8888);
  SheetCutter cutter(std::move(sheet), colour, options);
  std::vector<Timg> sprites;
  while (cutter.TrimView()) {
    Timg sprite = options.eightConnected ? cutter.ExtractSprite<true>() : cutter.ExtractSprite<false>();
    if (sprite.p)
      sprites.push_back(std::move(sprite));
  }
  return sprites;
}
