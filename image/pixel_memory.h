#pragma once
// Memory for pixels. Large blocks come straight from the kernel, aligned to
// and backed by huge pages where the system offers them: the first touch of
// fresh memory otherwise costs one page fault per 4 KiB, which on some
// machines takes longer than everything the tool does with the pixels.
// Large blocks given back are kept and handed out again before anything new
// is mapped, for the same reason: cleared, unless the caller writes every
// byte itself.

#include <cstddef>
#include <cstdint>
#include <memory>

// Whether this build runs under the address sanitizer, which guards heap
// blocks against overruns and reserves terabytes of address space at start.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool ADDRESS_SANITIZER = true;
#else
inline constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
inline constexpr bool ADDRESS_SANITIZER = false;
#endif

// Blocks at least this large are mapped, not taken from the heap.
inline constexpr size_t LARGE_PIXEL_BLOCK = size_t{2} << 20;

// An uninitialised block of bytes (a large one reads as zeros), or nullptr.
uint8_t* AllocatePixelBlock(size_t bytes);
// The same for a caller that writes every byte before any is read: a kept
// block comes as it was left, so a decode that stops early has not paid for
// clearing all of it.
uint8_t* AllocateUnclearedBlock(size_t bytes);
// A block of bytes that reads as zeros, or nullptr.
uint8_t* AllocateZeroedBlock(size_t bytes);
// Gives back a block from either function; bytes as asked for.
void FreePixelBlock(uint8_t* block, size_t bytes);

// While one lives, every block its thread asks for is refused, as when memory
// has run out: for tests of what the decoders do then. It costs a check of a
// thread-local count per block, nothing per pixel.
class RefusedPixelMemory {
public:
  RefusedPixelMemory();
  ~RefusedPixelMemory();
  RefusedPixelMemory(const RefusedPixelMemory&) = delete;
  RefusedPixelMemory& operator=(const RefusedPixelMemory&) = delete;
};

// Gives the kept large blocks back to the system: for work that needs no
// more large blocks, so that idle memory does not add to its own.
void ReleaseCachedBlocks();

// An owned block from AllocatePixelBlock, for memory that many small pixmaps
// share: each of them keeps the block alive through its _source.
class PixelBlock {
public:
  // nullptr when the memory cannot be had.
  static std::shared_ptr<PixelBlock> Allocate(size_t bytes);
  PixelBlock(uint8_t* bytes, size_t size) : _bytes(bytes), _size(size) {}
  ~PixelBlock() { FreePixelBlock(_bytes, _size); }
  PixelBlock(const PixelBlock&) = delete;
  PixelBlock& operator=(const PixelBlock&) = delete;

  uint8_t* bytes() const { return _bytes; }
  size_t size() const { return _size; }

private:
  uint8_t* _bytes;
  size_t _size;
};
