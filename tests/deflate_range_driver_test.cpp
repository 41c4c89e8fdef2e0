// Filtered rows split into ranges deflated apart: the plans cover every row
// and byte, and the ranges joined give one zlib stream holding exactly the
// filtered rows of a single range, however many seams there are and wherever
// they fall. A range that fails, or memory that runs out, gives no stream;
// any other exception reaches the caller.

#include "image/write/deflate_range_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "image/write/deflate_libdeflate.h"
#include "image/write/deflate_zlib.h"
#include "image/write/png_writer.h"
#include "tests/png_write_support.h"

namespace test {
namespace {

TEST(DeflateRangeDriver, PlansCoverEveryRowInRangesOfAtLeastTheMinimum)
{
  constexpr int64_t MIN = MIN_RANGE_BYTES;
  struct Case {
    int32_t rows;
    int64_t rowBytes;
    int32_t threads;
    size_t ranges;
  } cases[] = {
      {1, 5, 8, 1},                           // a tiny image stays on the caller
      {100, 1000, 8, 1},                      // 100 kB: still one range
      {5120, MIN / 512, 4, 4},                // ten minimum ranges' worth on four threads
      {5120, MIN / 512, 64, 10},              // more threads than minimum ranges
      {5120, MIN / 512 - 1, 64, 9},           // a little less than ten
      {3, MIN * 4, 8, 3},                     // never more ranges than rows
      {1, 4 * int64_t{INT32_MAX} + 1, 8, 1},  // one row of the widest RGBA image
      {INT32_MAX, 4 * int64_t{INT32_MAX} + 1, 3, 3}, // sizes past 64 bits when multiplied
      {3000, 16384, 2, 2},                    // 48 MB: one range per thread, no more
      {3000, 16384, 1, 1},                    // one thread: one stream
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows of " + std::to_string(c.rowBytes) + " on " + std::to_string(c.threads));
    const std::vector<Range> ranges = PlanRowRanges(c.rows, c.rowBytes, c.threads);
    ASSERT_EQ(ranges.size(), c.ranges);
    int64_t next = 0;
    for (const Range& range : ranges) {
      EXPECT_EQ(range.begin, next);
      EXPECT_GT(range.end, range.begin);
      if (ranges.size() > 1) {
        EXPECT_GE((range.end - range.begin) * c.rowBytes, MIN);
      }
      next = range.end;
    }
    EXPECT_EQ(next, c.rows);
  }
}

TEST(DeflateRangeDriver, ByteRangesCoverEveryByteAndKeepBothThreadsBusy)
{
  constexpr int64_t MIN = MIN_RANGE_BYTES;
  constexpr int64_t MOST = 2 * RANGES_PER_THREAD;
  struct Case {
    int64_t total;
    int32_t threads;
    int64_t ranges;
  } cases[] = {
      {1, 8, 1},                     // a tiny image stays on the caller
      {2 * MIN - 1, 2, 1},           // not two minimum ranges' worth
      {2 * MIN, 2, 2},
      {5 * MIN + 3, 2, 5},           // ranges of at least the minimum, uneven by a byte or so
      {1000 * MIN, 2, MOST},         // a few ranges per thread, no more
      {1000 * MIN, 1, 1},            // one thread: one stream
      {INT64_MAX, 2, MOST},          // no product passes 64 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + " bytes on " + std::to_string(c.threads));
    const std::vector<Range> ranges = PlanRanges(c.total, c.threads);
    ASSERT_EQ(static_cast<int64_t>(ranges.size()), c.ranges);
    int64_t next = 0;
    for (const Range& range : ranges) {
      EXPECT_EQ(range.begin, next);
      EXPECT_GE(range.end - range.begin, ranges.size() > 1 ? MIN : 1);
      next = range.end;
    }
    EXPECT_EQ(next, c.total);
  }
}

TEST(DeflateRangeDriver, JoinedRangesInflateToTheFilteredRowsOfOne)
{
  struct Case {
    const char* name;
    PixmapRef pixmap;
  } cases[] = {
      {"sheet 301 x 97, RGBA", SheetPixmap(301, 97, FORMAT_RGBA8888)},
      {"gradient 47 x 233, grey", GradientPixmap(47, 233, FORMAT_I8)},
      {"sheet 9001 x 13, RGB: rows wider than the window", SheetPixmap(9001, 13, FORMAT_RGB888)},
  };
  // zlib continues each range from the window before it; libdeflate's
  // ranges stand alone and are joined after the fact.
  using Deflate = std::function<ZlibPieces(const Pixmap&, int32_t threads, int64_t minimum)>;
  const std::pair<const char*, Deflate> compressors[] = {
      {"zlib level 9",
       [](const Pixmap& p, int32_t t, int64_t m) { return DeflateRangesZlib(p, PngFilter::ADAPTIVE, 9, t, m); }},
      {"libdeflate level 6",
       [](const Pixmap& p, int32_t t, int64_t m) { return DeflateRangesLibdeflate(p, PngFilter::ADAPTIVE, 6, t, m); }},
      {"libdeflate level 1",
       [](const Pixmap& p, int32_t t, int64_t m) { return DeflateRangesLibdeflate(p, PngFilter::ADAPTIVE, 1, t, m); }},
  };
  // Ranges of a few bytes (seams inside rows), of several rows, and of more
  // than the 32 KiB window.
  const int64_t minimums[] = {1, 7, 3000, 40000};
  for (const Case& c : cases) {
    StringSink single;
    ASSERT_TRUE(WritePng(*c.pixmap, single, {PngCompression::DEFAULT, 1}));
    const std::string expected = FilteredRows(single.bytes);
    for (const auto& [compressor, deflate] : compressors) {
    for (int64_t minimum : minimums) {
      for (int32_t threads : {2, 5, 64}) {
        SCOPED_TRACE(std::string(c.name) + ", " + compressor + ", ranges of " + std::to_string(minimum) +
                     " bytes, threads " + std::to_string(threads));
        const ZlibPieces pieces = deflate(*c.pixmap, threads, minimum);
        ASSERT_FALSE(pieces.empty());
        // The header, then one piece per range.
        EXPECT_EQ(pieces.size() - 1, PlanRanges(static_cast<int64_t>(expected.size()), threads, minimum).size());
        std::string file = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(4, '\0') + "IDAT";
        for (const auto& piece : pieces)
          file.append(piece.begin(), piece.end());
        const uint32_t length = static_cast<uint32_t>(file.size() - 16);
        for (int i = 0; i < 4; ++i)
          file[8 + i] = static_cast<char>(length >> (24 - 8 * i));
        file += std::string(4, '\0'); // CRC, not checked on this path
        // Inflating checks the stream's structure and its Adler-32 sum.
        EXPECT_TRUE(FilteredRows(file) == expected);
      }
    }
    }
  }
}

TEST(DeflateRangeDriver, AFailedRangeGivesNoStreamAndMemoryOrAFaultReachesTheCaller)
{
  const PixmapRef sheet = SheetPixmap(301, 97, FORMAT_RGBA8888);
  // Some eighteen ranges on three threads; the job of every range but the
  // first fails as told.
  const auto failingAfterFirst = [&](const std::function<bool()>& fail) {
    return CompressInRanges(*sheet, 3, 1000, 9, 0, [&](Range range, bool, DeflatedRange&, const auto&) {
      return range.begin == 0 || fail();
    });
  };
  // The engine's failure is an empty stream; memory that runs out and any
  // fault reach the caller as they were raised.
  EXPECT_TRUE(failingAfterFirst([] { return false; }).empty());
  EXPECT_THROW(failingAfterFirst([]() -> bool { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_THROW(failingAfterFirst([]() -> bool { throw std::logic_error("a fault"); }), std::logic_error);
  EXPECT_FALSE(failingAfterFirst([] { return true; }).empty());

  // A level libdeflate does not have is a failure, not a shortage of memory.
  for (const int level : {-1, 13}) {
    SCOPED_TRACE("libdeflate level " + std::to_string(level));
    EXPECT_TRUE(DeflateRangesLibdeflate(*sheet, PngFilter::ADAPTIVE, level, 2, 1000).empty());
    EXPECT_TRUE(DeflateWholeLibdeflate(*sheet, PngFilter::ADAPTIVE, level, 2).empty());
  }
}

} // namespace
} // namespace test
