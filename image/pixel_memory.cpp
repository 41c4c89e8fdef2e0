#include "image/pixel_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Under AddressSanitizer every block comes from the heap, where it is
// guarded against overruns; mapped blocks would not be.
constexpr bool MAP_LARGE_BLOCKS = !ADDRESS_SANITIZER;

bool IsMapped(size_t bytes)
{
  return MAP_LARGE_BLOCKS && bytes >= LARGE_PIXEL_BLOCK;
}

constexpr size_t HUGE_PAGE = size_t{2} << 20;

size_t MappedSize(size_t bytes)
{
  return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
}

// A fresh mapping aligned to a huge page: map one huge page more than
// needed and give back the ends.
uint8_t* MapAligned(size_t bytes)
{
  const size_t size = MappedSize(bytes);
  void* raw = mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED)
    return nullptr;
  auto* start = static_cast<uint8_t*>(raw);
  auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1));
  if (aligned > start)
    munmap(start, static_cast<size_t>(aligned - start));
  const size_t tail = static_cast<size_t>(start + size + HUGE_PAGE - (aligned + size));
  if (tail)
    munmap(aligned + size, tail);
  madvise(aligned, size, MADV_HUGEPAGE); // a hint: without huge pages it still works
  return aligned;
}

// Mapped blocks given back, kept for the next large blocks: on some virtual
// machines the first touch of a fresh page costs far more than writing it
// again (400 MB/s against 30 GB/s measured here), and a run frees its sheet
// just before it needs as much again for the result. Spans are whole huge
// pages; neighbours join.
class BlockCache {
public:
  // A span of exactly size bytes, or nullptr. When none is large enough,
  // the cache is emptied first, so idle spans never add to a fresh
  // mapping's memory.
  uint8_t* Take(size_t size)
  {
    std::lock_guard lock(_guard);
    auto best = _spans.end();
    for (auto it = _spans.begin(); it != _spans.end(); ++it)
      if (it->size >= size && (best == _spans.end() || it->size < best->size))
        best = it;
    if (best == _spans.end()) {
      ReleaseLocked();
      return nullptr;
    }
    uint8_t* block = best->start;
    best->start += size;
    best->size -= size;
    if (best->size == 0)
      _spans.erase(best);
    return block;
  }

  void Give(uint8_t* start, size_t size)
  {
    std::lock_guard lock(_guard);
    Span joined{start, size};
    for (auto it = _spans.begin(); it != _spans.end();) {
      if (it->start + it->size == joined.start || joined.start + joined.size == it->start) {
        joined = {std::min(it->start, joined.start), it->size + joined.size};
        it = _spans.erase(it);
      } else {
        ++it;
      }
    }
    _spans.push_back(joined);
  }

  void Release()
  {
    std::lock_guard lock(_guard);
    ReleaseLocked();
  }

private:
  void ReleaseLocked()
  {
    for (const Span& span : _spans)
      munmap(span.start, span.size);
    _spans.clear();
  }

  struct Span {
    uint8_t* start;
    size_t size;
  };
  std::mutex _guard;
  std::vector<Span> _spans;
};

BlockCache& Cache()
{
  // Never destroyed: blocks may be freed by threads still running at exit.
  static BlockCache* cache = new BlockCache;
  return *cache;
}

// How many RefusedPixelMemory objects live on this thread.
thread_local int refusals = 0;

} // namespace

RefusedPixelMemory::RefusedPixelMemory()
{
  ++refusals;
}

RefusedPixelMemory::~RefusedPixelMemory()
{
  --refusals;
}

namespace {

uint8_t* AllocateBlock(size_t bytes, bool clearReused)
{
  if (refusals > 0)
    return nullptr;
  if (IsMapped(bytes)) {
    if (uint8_t* reused = Cache().Take(MappedSize(bytes))) {
      // As a fresh mapping would: nothing of an earlier image shows through
      // pixels a decoder leaves unwritten.
      if (clearReused)
        std::memset(reused, 0, bytes);
      return reused;
    }
    return MapAligned(bytes);
  }
  // malloc(0) may give nullptr; one byte keeps an empty pixmap valid.
  return static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
}

} // namespace

uint8_t* AllocatePixelBlock(size_t bytes)
{
  return AllocateBlock(bytes, true);
}

uint8_t* AllocateUnclearedBlock(size_t bytes)
{
  return AllocateBlock(bytes, false);
}

uint8_t* AllocateZeroedBlock(size_t bytes)
{
  if (refusals > 0)
    return nullptr;
  if (IsMapped(bytes))
    return MapAligned(bytes); // fresh mappings read as zeros
  return static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
}

void ReleaseCachedBlocks()
{
  Cache().Release();
}

void FreePixelBlock(uint8_t* block, size_t bytes)
{
  if (!block)
    return;
  if (IsMapped(bytes))
    Cache().Give(block, MappedSize(bytes));
  else
    std::free(block);
}

std::shared_ptr<PixelBlock> PixelBlock::Allocate(size_t bytes)
{
  uint8_t* block = AllocatePixelBlock(bytes);
  if (!block)
    return nullptr;
  return std::make_shared<PixelBlock>(block, bytes);
}
