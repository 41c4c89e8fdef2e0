/*
 * Checks pixmaps from their memory layout up to whole-image operations. Pixels go in and come out
 * as 0xAARRGGBB whatever the format, and what a format cannot hold is lost on the write, so many
 * checks write a value and compare the poorer one read back. Windows write into the memory of the
 * pixmap they were taken from, while copies have their own. Conversion, clearing and pasting are
 * held to the same rules as single writes.
 */
#include "image/pixmap.h"

#include <gtest/gtest.h>

namespace {

// A row of 5 BGR pixels needs 15 bytes and is padded to a pitch of 16, so two rows take 32. A
// pixmap without pixels is valid and not a failure.
TEST(Pixmap, CreateAlignsRowsToFourBytes)
{
  struct Case {
    int32_t width, height;
    PixelFormat format;
    int64_t pitch, capacity;
  } cases[] = {
      {5, 2, FORMAT_BGR888, 16, 32},
      {3, 1, FORMAT_I8, 4, 4},
      {0, 0, FORMAT_RGBA8888, 0, 0},
      {7, 3, FORMAT_RGBA8888, 28, 84},
      {4, 2, FORMAT_A8, 4, 8},
  };
  for (const auto& c : cases) {
    auto p = Pixmap::Create(c.width, c.height, c.format, 4);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pitch, c.pitch) << c.width << "x" << c.height << " format " << c.format;
    EXPECT_EQ(p->capacity, c.capacity);
  }
}

TEST(Pixmap, CreateRefusesWhatItCannotRepresent)
{
  EXPECT_FALSE(Pixmap::Create(-1, 1, FORMAT_I8, 4));
  EXPECT_FALSE(Pixmap::Create(1, -1, FORMAT_I8, 4));
  EXPECT_FALSE(Pixmap::Create(1, 1, static_cast<PixelFormat>(7), 4));
  // The pitch alone would be about 8.6e9 bytes, and times the height it passes what 64 signed bits
  // hold, so the size must be checked before it is used.
  EXPECT_FALSE(Pixmap::Create(INT32_MAX, INT32_MAX, FORMAT_RGBA8888, 4));
}

// What a write stores and a read gives back, per format.
TEST(Pixmap, WriteThenReadFollowsEachFormatsRule)
{
  // Grey is the mean of red, green and blue: pure blue gives 255 / 3 = 85, or 0x55, and 0x00010100
  // gives 2 / 3, which is 0. Alpha alone reads back as white with that alpha, and formats without
  // alpha read back as opaque.
  struct Case {
    PixelFormat format;
    uint32_t written;
    uint32_t read;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {FORMAT_I8, 0xFF0000FF, 0xFF555555, {85}},
      {FORMAT_I8, 0xFFFF0000, 0xFF555555, {85}},
      {FORMAT_I8, 0x00010100, 0xFF000000, {0}},
      {FORMAT_A8, 0x80123456, 0x80FFFFFF, {0x80}},
      {FORMAT_BGR888, 0x00102030, 0xFF102030, {0x30, 0x20, 0x10}},
      {FORMAT_RGB888, 0x00102030, 0xFF102030, {0x10, 0x20, 0x30}},
      {FORMAT_BGRA8888, 0x00102030, 0x00102030, {0x30, 0x20, 0x10, 0x00}},
      {FORMAT_RGBA8888, 0x40102030, 0x40102030, {0x10, 0x20, 0x30, 0x40}},
  };
  for (const auto& c : cases) {
    auto p = Pixmap::Create(2, 2, c.format, 4);
    // The last pixel of a 2 by 2 image is used, so a wrong row or column offset would show.
    p->WritePixel(1, 1, c.written);
    EXPECT_EQ(p->ReadPixel(1, 1), c.read) << "format " << c.format;
    EXPECT_EQ(std::vector<uint8_t>(p->PixelPtr(1, 1), p->PixelPtr(1, 1) + c.bytes.size()), c.bytes);
  }
}

// Every format pair converts as a read from one followed by a write to the other.
TEST(Pixmap, ConvertRowMatchesReadThenWriteForEveryPair)
{
  const uint32_t values[] = {0xFF102030, 0x00FFFFFF, 0x80404040, 0x0A141F00, 0xFFFF00FF};
  // The loops rely on the formats being numbered without gaps from FORMAT_I8 to FORMAT_RGBA8888.
  for (int32_t from = FORMAT_I8; from <= FORMAT_RGBA8888; ++from) {
    auto source = Pixmap::Create(5, 1, static_cast<PixelFormat>(from), 4);
    for (int32_t x = 0; x < 5; ++x)
      source->WritePixel(x, 0, values[x]);
    for (int32_t to = FORMAT_I8; to <= FORMAT_RGBA8888; ++to) {
      auto converted = source->Convert(static_cast<PixelFormat>(to));
      auto expected = Pixmap::Create(5, 1, static_cast<PixelFormat>(to), 4);
      for (int32_t x = 0; x < 5; ++x) {
        // The value is read back from the source, not taken from the table, since the source
        // format may already have lost part of it.
        expected->WritePixel(x, 0, source->ReadPixel(x, 0));
        EXPECT_EQ(converted->ReadPixel(x, 0), expected->ReadPixel(x, 0)) << from << " -> " << to << " x " << x;
      }
    }
  }
  // RGBA 10, 20, 31, 0 to grey is the mean, rounded down.
  uint8_t rgba[] = {10, 20, 31, 0}, grey = 0;
  // The sum is 61, and 61 / 3 gives 20. Were the alpha counted as a fourth channel, the result
  // would be 15.
  ConvertRow(rgba, FORMAT_RGBA8888, &grey, FORMAT_I8, 1);
  EXPECT_EQ(grey, 20);
}

TEST(Pixmap, WindowSharesMemoryAndKeepsItsSourceAlive)
{
  auto parent = Pixmap::Create(10, 4, FORMAT_RGBA8888, 4);
  parent->ClearPixels(0xFF000000);
  auto window = parent->Window(2, 1, 3, 2);
  // A window steps from row to row by its parent's pitch, 10 * 4 bytes, and its capacity is -1
  // instead of a size.
  EXPECT_EQ(window->pitch, 40);
  EXPECT_EQ(window->capacity, -1);
  window->WritePixel(0, 0, 0xFF112233);
  EXPECT_EQ(parent->ReadPixel(2, 1), 0xFF112233u);
  // Column 1, row 1 of a window at 1,0 is the parent's pixel 2,1, written just before through
  // another window.
  EXPECT_EQ(parent->Window(1, 0, 4, 4)->ReadPixel(1, 1), 0xFF112233u);

  // The copy's rows are packed anew, 3 * 4 = 12 bytes, and writing to it leaves the parent as it
  // was.
  auto copy = window->Copy();
  EXPECT_EQ(copy->pitch, 12);
  copy->WritePixel(0, 0, 0xFFFFFFFF);
  EXPECT_EQ(parent->ReadPixel(2, 1), 0xFF112233u);

  auto inner = window->Window(1, 1, 2, 1); // a window onto a window adds the offsets
  // With parent and window let go, inner is the last holder of the shared memory, so the write
  // after this needs inner to keep it alive.
  parent.reset();
  window.reset();
  inner->WritePixel(0, 0, 0xFF445566);
  EXPECT_EQ(inner->ReadPixel(0, 0), 0xFF445566u);
  EXPECT_EQ(copy->ReadPixel(0, 0), 0xFFFFFFFFu);
}

TEST(Pixmap, ClearPixelsWritesOnlyTheWindow)
{
  auto parent = Pixmap::Create(4, 3, FORMAT_RGBA8888, 4);
  parent->ClearPixels(0xFFFF00FF);
  EXPECT_EQ(parent->PixelPtr(0, 0)[3], 0xFF);
  EXPECT_EQ(parent->PixelPtr(0, 0)[0], 0xFF);
  parent->Window(1, 1, 2, 1)->ClearPixels(0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(parent->ReadPixel(x, y), (y == 1 && (x == 1 || x == 2)) ? 0u : 0xFFFF00FFu) << x << "," << y;

  auto grey = Pixmap::Create(3, 1, FORMAT_I8, 4);
  // Clearing converts the colour as a single write does: (255 + 0 + 255) / 3 is 170, or 0xAA.
  grey->ClearPixels(0xFFFF00FF);
  EXPECT_EQ(grey->PixelPtr(0, 0)[2], 0xAA);
}

TEST(Pixmap, PasteConvertsIntoPlaceAndTouchesNothingElse)
{
  auto target = Pixmap::Create(8, 3, FORMAT_RGBA8888, 4);
  target->ClearPixels(0);
  auto source = Pixmap::Create(2, 2, FORMAT_RGB888, 4);
  // The colour has alpha 0, but RGB888 stores none, so the pasted pixels arrive opaque as
  // 0xFF123456.
  source->ClearPixels(0x00123456);
  target->Paste(*source, 5, 0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      // A 2 by 2 source at 5,0 covers columns 5 and 6 of rows 0 and 1.
      const bool inside = x >= 5 && x <= 6 && y <= 1;
      EXPECT_EQ(target->ReadPixel(x, y), inside ? 0xFF123456u : 0u) << x << "," << y;
    }
  target->Paste(*Pixmap::Create(0, 0, FORMAT_RGBA8888, 4), 3, 1); // nothing to paste
  EXPECT_EQ(target->ReadPixel(3, 1), 0u);
}

} // namespace
