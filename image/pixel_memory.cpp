#include "image/pixel_memory.h"

#include <sys/mman.h>

#include <cstdlib>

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

thread_local uint64_t failedAllocations = 0;

uint8_t* Counted(uint8_t* block)
{
  if (!block)
    ++failedAllocations;
  return block;
}

} // namespace

uint64_t FailedPixelAllocations()
{
  return failedAllocations;
}

uint8_t* AllocatePixelBlock(size_t bytes)
{
  if (IsMapped(bytes))
    return Counted(MapAligned(bytes));
  // malloc(0) may give nullptr; one byte keeps an empty pixmap valid.
  return Counted(static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1)));
}

uint8_t* AllocateZeroedBlock(size_t bytes)
{
  if (IsMapped(bytes))
    return Counted(MapAligned(bytes)); // fresh mappings read as zeros
  return Counted(static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1)));
}

void FreePixelBlock(uint8_t* block, size_t bytes)
{
  if (!block)
    return;
  if (IsMapped(bytes))
    munmap(block, MappedSize(bytes));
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
