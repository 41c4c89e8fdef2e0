#pragma once
// Where cut sprites keep their pixels.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "image/pixel_memory.h"
#include "image/pixmap.h"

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
    PixmapRef sprite = Pixmap::CreateStatic(_block->bytes() + _used, width, height, int64_t{width} * 4, FORMAT_RGBA8888);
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
