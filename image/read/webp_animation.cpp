// Each frame is drawn straight into its slot of the sheet, which starts as a
// copy of the slot before it, so that memory follows the pixels the frames
// hold, not the canvas: the sheet comes zeroed from the kernel, and a page
// of it that no frame reaches is never written.
//
// The container's rules: the canvas starts transparent (the file's
// background colour is a hint, ignored). Each frame covers a rectangle of
// the canvas, and either replaces what lies there or is alpha-blended over
// it; once shown, its rectangle is kept or cleared to transparent for the
// frame after it. libwebp's animation decoder takes shortcuts that change
// bytes, and we take them too, for the same bytes: a "key frame" starts from
// a cleared canvas and is not blended at all (blending over transparent
// black can round colours down by one), and a frame blended after one that
// was cleared takes its own pixels as they are on the cleared rectangle.

#include "image/read/webp_animation.h"

#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "image/image_size.h"
#include "image/pixel_memory.h"
#include "image/read/pixmap_loader.h"
#include "image/shared_budget.h"
#include "image/read/webp_bitstream.h"
#include "image/read/webp_blend.h"
#include "image/read/webp_frame_chunks.h"

namespace {

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t Right() const { return x + width; }
  int32_t Bottom() const { return y + height; }
  bool HasRow(int32_t row) const { return row >= y && row < Bottom(); }
};

struct Frame {
  Rect rect;
  const uint8_t* data = nullptr; // the bitstream, in the file's bytes
  size_t size = 0;
  int32_t durationMs = 0;
  bool hasAlpha = false;
  bool blends = false;       // over the canvas; else it replaces the rectangle
  bool clearedAfter = false; // its rectangle is cleared once it was shown
};

struct DemuxerDeleter {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// Whether the demuxer's frame number n is frame.
bool DemuxerAgrees(const WebPDemuxer* demuxer, int32_t n, const Frame& frame)
{
  WebPIterator at;
  if (!WebPDemuxGetFrame(demuxer, n, &at))
    return false;
  const bool same = at.x_offset == frame.rect.x && at.y_offset == frame.rect.y && at.width == frame.rect.width &&
                    at.height == frame.rect.height && at.fragment.bytes == frame.data &&
                    at.fragment.size == frame.size && at.duration == frame.durationMs &&
                    (at.has_alpha != 0) == frame.hasAlpha && (at.blend_method == WEBP_MUX_BLEND) == frame.blends &&
                    (at.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND) == frame.clearedAfter;
  WebPDemuxReleaseIterator(&at);
  return same;
}

// The frames of the animation the demuxer accepted in bytes, each checked to
// lie on the width x height canvas; empty if one does not. They are read in
// one walk over the file's chunks, not through the demuxer, whose look-up of
// each frame walks its list from the first; its first and last frame, two
// look-ups, must be the walk's.
std::vector<Frame> ListFrames(const std::string& bytes, const WebPDemuxer* demuxer, int32_t count, int32_t width,
                              int32_t height)
{
  std::vector<Frame> frames;
  const std::vector<WebPFrameChunk> chunks =
    ListWebPFrameChunks(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (static_cast<int64_t>(chunks.size()) != count)
    return frames;
  frames.reserve(chunks.size());
  for (const WebPFrameChunk& chunk : chunks) {
    const Rect rect{chunk.x, chunk.y, chunk.width, chunk.height};
    if (rect.x < 0 || rect.y < 0 || rect.width < 1 || rect.height < 1 || rect.width > width - rect.x ||
        rect.height > height - rect.y)
      return {};
    frames.push_back(
      {rect, chunk.data, chunk.size, chunk.durationMs, chunk.hasAlpha, chunk.blends, chunk.clearedAfter});
  }
  if (!DemuxerAgrees(demuxer, 1, frames.front()) || !DemuxerAgrees(demuxer, count, frames.back()))
    return {};
  return frames;
}

// Columns [left, right) of one canvas row outside which it is all zero
// (transparent black); left == right for a row that is all zero.
struct Span {
  int32_t left = 0, right = 0;
  bool Empty() const { return left >= right; }
};

// Where the canvas may hold anything but zeros: a span for each row, kept in
// zeroed memory that is written only for rows that frames cover, so that a
// tall canvas costs little where no frame is; and the rows [top, bottom)
// outside which every span is empty.
class DrawnColumns {
public:
  explicit DrawnColumns(int32_t height)
      : _bytes(static_cast<size_t>(height) * sizeof(Span)),
        _rows(reinterpret_cast<Span*>(AllocateZeroedBlock(_bytes)))
  {
    if (!_rows)
      throw std::bad_alloc();
  }
  ~DrawnColumns() { FreePixelBlock(reinterpret_cast<uint8_t*>(_rows), _bytes); }
  DrawnColumns(const DrawnColumns&) = delete;
  DrawnColumns& operator=(const DrawnColumns&) = delete;

  static int64_t BytesFor(int32_t height) { return int64_t{height} * int64_t{sizeof(Span)}; }

  Span& Row(int32_t y) { return _rows[y]; }
  int32_t Top() const { return _top; }
  int32_t Bottom() const { return _bottom; }

  void Add(const Rect& rect)
  {
    for (int32_t y = rect.y; y < rect.Bottom(); ++y) {
      Span& span = _rows[y];
      span = span.Empty() ? Span{rect.x, rect.Right()}
                          : Span{std::min(span.left, rect.x), std::max(span.right, rect.Right())};
    }
    if (_top == _bottom) {
      _top = rect.y;
      _bottom = rect.Bottom();
    } else {
      _top = std::min(_top, rect.y);
      _bottom = std::max(_bottom, rect.Bottom());
    }
  }

  void Clear()
  {
    for (int32_t y = _top; y < _bottom; ++y)
      _rows[y] = {};
    _top = _bottom = 0;
  }

private:
  size_t _bytes;
  Span* _rows;
  int32_t _top = 0, _bottom = 0;
};

void CopyColumns(const uint8_t* from, uint8_t* to, int32_t left, int32_t right)
{
  if (left < right)
    std::memcpy(to + int64_t{left} * 4, from + int64_t{left} * 4, static_cast<size_t>(right - left) * 4);
}

// Draws the frames one after the other, frame i into the sheet's slot i
// (columns from i * width on), as libwebp's animation decoder shows them.
class Compositor {
public:
  Compositor(Pixmap& sheet, int32_t width, int32_t height, uint8_t* frameBuffer)
      : _sheet(sheet), _width(width), _height(height), _drawn(height), _buffer(frameBuffer)
  {
  }

  // False when the frame's bitstream does not decode.
  bool Draw(const Frame& frame, int32_t slot)
  {
    const bool key = slot == 0 || ((!frame.hasAlpha || !frame.blends) && Covers(frame.rect)) ||
                     (_previous.clearedAfter && (Covers(_previous.rect) || _previousWasKey));
    if (key)
      _drawn.Clear();
    else
      CarryOver(slot);
    const Rect& rect = frame.rect;
    uint8_t* target = _sheet.PixelPtr(slot * _width + rect.x, rect.y);
    if (key || !frame.blends) {
      if (!DecodeWebPInto(frame.data, frame.size, MODE_RGBA, target, _sheet.pitch,
                          _sheet.capacity - (target - _sheet.pixels)))
        return false;
    } else {
      const int64_t stride = int64_t{rect.width} * 4;
      if (!DecodeWebPInto(frame.data, frame.size, MODE_RGBA, _buffer, stride, stride * rect.height))
        return false;
      BlendOver(rect, target, stride);
    }
    _drawn.Add(rect);
    _previous = frame;
    _previousWasKey = key;
    return true;
  }

private:
  bool Covers(const Rect& rect) const { return rect.width == _width && rect.height == _height; }

  // The rectangle the frame before cleared once shown, or none.
  Rect Cleared() const { return _previous.clearedAfter ? _previous.rect : Rect{}; }

  // Copies slot - 1 as the frame shown there left it to slot, which is all
  // zeros: only the columns that may hold anything else, and none of the
  // rectangle the frame there cleared.
  void CarryOver(int32_t slot)
  {
    const Rect cleared = Cleared();
    for (int32_t y = _drawn.Top(); y < _drawn.Bottom(); ++y) {
      Span& span = _drawn.Row(y);
      if (span.Empty())
        continue;
      const uint8_t* from = _sheet.PixelPtr((slot - 1) * _width, y);
      uint8_t* to = _sheet.PixelPtr(slot * _width, y);
      if (!cleared.HasRow(y)) {
        CopyColumns(from, to, span.left, span.right);
        continue;
      }
      CopyColumns(from, to, span.left, std::min(span.right, cleared.x));
      CopyColumns(from, to, std::max(span.left, cleared.Right()), span.right);
      if (cleared.x <= span.left && cleared.Right() >= span.right)
        span = {};
    }
  }

  // Blends the decoded frame (rows stride bytes apart in the buffer) over
  // the canvas at target, but for the part of the cleared rectangle it
  // covers: there the frame's pixels are taken as they are.
  void BlendOver(const Rect& rect, uint8_t* target, int64_t stride)
  {
    const Rect cleared = Cleared();
    for (int32_t y = 0; y < rect.height; ++y) {
      const uint8_t* from = _buffer + y * stride;
      uint8_t* to = target + y * _sheet.pitch;
      // Frame columns [keepLeft, keepRight) lie on the cleared rectangle.
      int32_t keepLeft = rect.width, keepRight = rect.width;
      if (cleared.HasRow(rect.y + y)) {
        keepLeft = std::clamp(cleared.x - rect.x, 0, rect.width);
        keepRight = std::clamp(cleared.Right() - rect.x, 0, rect.width);
        if (keepLeft >= keepRight)
          keepLeft = keepRight = rect.width;
      }
      BlendRowOver(to, from, keepLeft);
      CopyColumns(from, to, keepLeft, keepRight);
      BlendRowOver(to + int64_t{keepRight} * 4, from + int64_t{keepRight} * 4, rect.width - keepRight);
    }
  }

  Pixmap& _sheet;
  const int32_t _width, _height;
  DrawnColumns _drawn;
  uint8_t* _buffer; // room for the largest frame that blends
  Frame _previous;
  bool _previousWasKey = false;
};

} // namespace

PixmapRef DecodeWebPAnimation(const std::string& bytes, AnimationFrames& frames)
{
  const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  const std::unique_ptr<WebPDemuxer, DemuxerDeleter> demuxer(WebPDemux(&data));
  if (!demuxer)
    return nullptr;
  const auto width = static_cast<int32_t>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH));
  const auto height = static_cast<int32_t>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT));
  const auto count = static_cast<int32_t>(WebPDemuxGetI(demuxer.get(), WEBP_FF_FRAME_COUNT));
  if (width < 1 || height < 1 || count < 2)
    return nullptr;
  RefuseHugeSheet(count, width, height);
  const std::vector<Frame> list = ListFrames(bytes, demuxer.get(), count, width, height);
  if (list.empty())
    return nullptr;

  // A frame that blends is decoded beside the canvas first; any other
  // straight into its place.
  int64_t bufferBytes = 0;
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i].blends)
      bufferBytes = std::max(bufferBytes, int64_t{list[i].rect.width} * list[i].rect.height * 4);
  ClaimDecodeMemory(int64_t{count} * width * height * 4 + bufferBytes + DrawnColumns::BytesFor(height));
  PixmapRef sheet = AllocatedPixels(Pixmap::CreateZeroed(count * width, height, FORMAT_RGBA8888, 4));
  std::shared_ptr<PixelBlock> buffer;
  if (bufferBytes > 0 && !(buffer = PixelBlock::Allocate(static_cast<size_t>(bufferBytes))))
    throw std::bad_alloc();
  Compositor compositor(*sheet, width, height, buffer ? buffer->bytes() : nullptr);
  std::vector<int32_t> durations;
  for (int32_t i = 0; i < count; ++i) {
    if (!compositor.Draw(list[static_cast<size_t>(i)], i))
      return nullptr;
    durations.push_back(list[static_cast<size_t>(i)].durationMs);
  }
  frames = {width, std::move(durations)};
  return sheet;
}
