/*
 * Sets up a sheet for cutting, narrows its view to the content that remains and takes groups out
 * of its pixels. TrimView leaves the cursor that Seed reads, a fill measures the group there, and
 * a copy-and-erase call removes it, so that the next TrimView finds less. Without the erase,
 * TrimView would stop at the same pixel again. TakeWholeView closes the view instead of erasing.
 */
#include "core/cut/sheet_fill.h"

#include <algorithm>
#include <new>

#include "image/pixel_memory.h"

// The bit count is rounded up to whole bytes: 3 x 3 pixels need 9 flags, so (9 + 7) / 8 = 2 bytes.
VisitedBits::VisitedBits(int32_t width, int32_t height)
    : _width(static_cast<size_t>(width)),
      _bytes((_width * static_cast<size_t>(height) + 7) / 8),
      _bits(AllocateZeroedBlock(_bytes))
{
  if (!_bits)
    throw std::bad_alloc();
}

VisitedBits::~VisitedBits()
{
  FreePixelBlock(_bits, _bytes);
}

SheetFill::SheetFill(PixmapRef sheet, uint32_t colour, int32_t alphaThreshold, int32_t tolerance)
    : SheetFill(std::move(sheet), ContentRule(colour, alphaThreshold, tolerance))
{
}

// _sheet is declared first and so is initialised first; the later initialisers read it and not the
// parameter, which has been moved from by then.
SheetFill::SheetFill(PixmapRef sheet, const ContentRule& rule)
    : _sheet(std::move(sheet)),
      _rule(rule),
      _background(_rule.background()),
      _view{0, 0, _sheet->width, _sheet->height},
      _visited(_sheet->width, _sheet->height),
      _pending(_sheet->width, _sheet->height)
{
}

// Room doubles from 64 and is cut off at the limit. With a limit of 100 it grows to 64, then 100,
// and a call with 100 runs held throws, reporting 101.
void SheetFill::ReserveRuns(std::vector<Run>& runs) const
{
  if (static_cast<int64_t>(runs.size()) >= _runLimit)
    throw ResultTooLarge::Runs(static_cast<int64_t>(runs.size()) + 1, _runLimit);
  runs.reserve(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(static_cast<int64_t>(runs.size()) * 2, 64), _runLimit)));
}

bool SheetFill::TrimView()
{
  const View before = _view;
  int32_t &x0 = _view.x0, &y0 = _view.y0, &x1 = _view.x1, &y1 = _view.y1;
  if (x0 >= x1)
    return false; // no columns: a sheet 0 pixels wide holds nothing, however tall
  for (;; ++y0, _topCursor = x0) {
    if (y0 >= y1)
      return false;
    // The left edge may have moved inward since the last call, which would leave the cursor
    // outside the view.
    _topCursor = std::max(_topCursor, x0);
    while (_topCursor < x1 && !IsContent(_topCursor, y0))
      ++_topCursor;
    if (_topCursor < x1)
      break;
  }
  // Row y0 holds content, so each scan below stops inside the view.
  for (;; --y1, _bottomCursor = x0) {
    _bottomCursor = std::max(_bottomCursor, x0);
    while (_bottomCursor < x1 && !IsContent(_bottomCursor, y1 - 1))
      ++_bottomCursor;
    if (_bottomCursor < x1)
      break;
  }
  // The columns come last, so they are scanned only between the final y0 and y1. x0 cannot pass
  // _topCursor, whose column holds content, so Seed stays right.
  for (;; ++x0, _leftCursor = y0) {
    _leftCursor = std::max(_leftCursor, y0);
    while (_leftCursor < y1 && !IsContent(x0, _leftCursor))
      ++_leftCursor;
    if (_leftCursor < y1)
      break;
  }
  for (;; --x1, _rightCursor = y0) {
    _rightCursor = std::max(_rightCursor, y0);
    while (_rightCursor < y1 && !IsContent(x1 - 1, _rightCursor))
      ++_rightCursor;
    if (_rightCursor < y1)
      break;
  }
  // 2: as content only goes, the view only shrinks, and its edges hold
  // content.
  SPRITESTRIP_ASSERT(x0 >= before.x0 && y0 >= before.y0 && x1 <= before.x1 && y1 <= before.y1);
  SPRITESTRIP_ASSERT(IsContent(_topCursor, y0) && IsContent(x0, _leftCursor));
  return true;
}

PixmapRef SheetFill::CopyAndEraseBox(const Box& box, bool copy)
{
  // The copy is taken before the erase, so it keeps every pixel of the box
  // as it was, other groups' pieces included; then the whole box goes.
  const int32_t w = box.ex - box.sx + 1, h = box.ey - box.sy + 1;
  PixmapRef sprite = copy ? _sprites.Create(w, h) : nullptr;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = Pixel(box.sx, box.sy + y);
    if (sprite)
      std::memcpy(sprite->PixelPtr(0, y), row, static_cast<size_t>(w) * 4);
    for (int32_t x = 0; x < w; ++x, row += 4)
      std::memcpy(row, &_background, 4);
  }
  return sprite;
}

PixmapRef SheetFill::CopyAndEraseRuns(const Box& box, const std::vector<Run>& runs, bool copy)
{
  const int32_t w = box.ex - box.sx + 1, h = box.ey - box.sy + 1;
  PixmapRef sprite = copy ? _sprites.Create(w, h) : nullptr;
  if (sprite)
    for (int32_t y = 0; y < h; ++y) {
      // Runs cover only part of the box, so the copy starts as background throughout.
      uint8_t* row = sprite->PixelPtr(0, y);
      for (int32_t x = 0; x < w; ++x, row += 4)
        std::memcpy(row, &_background, 4);
    }
  for (const Run& run : runs) {
    uint8_t* row = Pixel(run.left, run.y);
    const int32_t n = run.right - run.left + 1;
    if (sprite)
      std::memcpy(sprite->PixelPtr(run.left - box.sx, run.y - box.sy), row, static_cast<size_t>(n) * 4);
    for (int32_t x = 0; x < n; ++x, row += 4)
      std::memcpy(row, &_background, 4);
  }
  return sprite;
}

PixmapRef SheetFill::TakeWholeView(const Box& box, bool keep)
{
  PixmapRef sprite;
  if (keep) {
    // The sprite points into the sheet's own rows, hence the sheet's pitch; _source keeps the
    // sheet alive for as long as the sprite needs its pixels.
    sprite = Pixmap::CreateStatic(Pixel(box.sx, box.sy), box.ex - box.sx + 1, box.ey - box.sy + 1, _sheet->pitch,
                                   FORMAT_RGBA8888);
    sprite->_source = _sheet;
  }
  // The pixels are still content, so only an empty view makes the next TrimView return false.
  _view.x0 = _view.x1; // nothing is left to cut
  return sprite;
}
