#pragma once
// PNG output: 8 bits per channel, only the chunks IHDR, IDAT and IEND,
// 8192-byte IDAT chunks. Colour type by pixmap format: I8 grey (0); BGR888
// and RGB888 truecolour (2); BGRA8888, RGBA8888 and A8 (as white with alpha)
// truecolour with alpha (6). With palette, an RGBA8888 pixmap of at most 256
// colours is written as a palette image (3) with PLTE and, when a colour is
// translucent, tRNS, its indexes unfiltered unless compression tries more.
//
// Rows are filtered with libpng's default (adaptive) choice unless
// compression says otherwise, and the filtered rows are deflated in ranges
// on several threads (see image/write/deflate_range_driver.h). Every setting
// decodes to the same pixels.

#include <cstdint>

#include "console/io_stream.h"
#include "image/pixmap.h"

enum class PngCompression : int32_t {
  FAST,    // libdeflate at level 6 on all threads, in DEFAULT's ranges joined after the fact
  DEFAULT, // zlib at level 9 on all threads: libpng's size within a few bytes (see StepsDown)
  BEST,    // DEFAULT with the adaptive and each fixed filter, then libdeflate's slowest level; the smallest wins,
           // never larger than DEFAULT (see StepsDown)
};

struct PngWriteSettings {
  PngCompression compression = PngCompression::DEFAULT;
  int32_t threads = 0; // at most this many threads; 0: as many as the hardware runs at once
  bool palette = false; // a palette image where the pixels allow one
  // The pixels of every PNG the sheet writes, which share one effort
  // budget (see StepsDown); 0: this image's alone.
  int64_t sheetPixels = 0;
};

// Whether DEFAULT and BEST weigh the pixels before choosing their settings
// for a sheet whose PNGs hold sheetPixels together. On some pixels (two
// colours in noise) zlib's level 9 follows its longest match chains at
// every byte and compresses about a million pixels a second, so a file of
// a few kilobytes that asks for a result of a gigabyte would take a quarter
// of an hour; ordinary sheets take a fifth of that time a pixel or less.
// The sheet's PNGs share an effort budget of some 30 seconds of CPU at that
// worst. Below 8.3 million pixels (a 2,880 x 2,880 result) even noise fits
// and DEFAULT is zlib's level 9. Beyond, each image's filtered rows are
// sampled and level 9's match search over the sample counted
// (image/write/deflate_search_work.h): the count against noise's scales noise's
// time to an estimate, the same on every machine, and DEFAULT keeps level 9
// while the estimate fits the budget, then tries at most 1024 earlier
// strings at each byte (instead of 4096), 256, 64, 16, and takes level 1
// when none fits. BEST, on twice that budget, tries everything up to 1.2
// million pixels, and beyond while the estimate lets it; past that,
// DEFAULT's own stream, then what the budget still holds of: libpng's own
// stream (level 9 in one range), the filter that wins on a sample of rows,
// libdeflate's slowest level.
bool StepsDown(PngCompression compression, int64_t sheetPixels);

// The zlib settings DEFAULT deflates pixmap's rows with (filtered the
// adaptive way) in a sheet whose PNGs hold sheetPixels together: level 9
// and maxChain 0 (level 9's own chain) unless the budget steps down.
struct ZlibSettings {
  int32_t level;
  int32_t maxChain;
};
ZlibSettings DefaultZlibSettings(const Pixmap& pixmap, int32_t threads, int64_t sheetPixels);

// Encodes pixmap into stream. False when the encoder fails (a width or
// height of 0, or libpng's own memory), with nothing written; nothing is
// printed. Memory for our own buffers that runs out raises std::bad_alloc,
// and a stream that takes no more bytes raises StreamWriteException.
bool WritePng(const Pixmap& pixmap, IoStream& stream, const PngWriteSettings& settings);

// As DEFAULT, but at zlib level (clamped to 0-9), on all threads.
bool WritePng(const Pixmap& pixmap, IoStream& stream, int32_t level);
