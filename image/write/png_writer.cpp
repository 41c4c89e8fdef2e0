#include "image/write/png_writer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <memory>
#include <new>
#include <stdexcept>

#include "image/big_endian.h"
#include "image/write/deflate_libdeflate.h"
#include "image/write/deflate_zlib.h"
#include "image/file_stream.h"
#include "image/png_chunks.h"
#include "image/png_palette.h"
#include "image/write/png_row_filter.h"

namespace {

constexpr int32_t BEST_LEVEL = 9;

// The filters BEST tries, libpng's choice first: on equal sizes it stays.
constexpr PngFilter BEST_FILTERS[] = {PngFilter::ADAPTIVE, PngFilter::NONE,    PngFilter::SUB,
                                      PngFilter::UP,       PngFilter::AVERAGE, PngFilter::PAETH};

// The CPU a sheet's PNGs may take together in the worst case, and what each
// setting takes per pixel there, measured on two colours in noise as RGBA
// and as one-byte palette indexes (a 100 KB PNG can hold 7,000 rows of
// 16,384 such pixels). Level 9 with a shorter chain keeps most of its
// compression on real results at a fraction of its worst time (a chain of
// 1024 makes the benchmark's photograph strip 1.4 % larger, 256 makes it
// 21 % larger); zlib keeps its streaming engine, whose memory does not
// grow with the image.
constexpr int64_t EFFORT_BUDGET_NS = 30'000'000'000;
struct Engine {
  int32_t level;
  int32_t maxChain; // 0: the level's own
  int64_t worstNsPerPixel;
};
constexpr int64_t LEVEL_9_NS_PER_PIXEL = 3600;
// The strongest first; the last is taken whatever the size.
constexpr Engine DEFAULT_ENGINES[] = {
    {BEST_LEVEL, 0, LEVEL_9_NS_PER_PIXEL}, {BEST_LEVEL, 1024, 1000}, {BEST_LEVEL, 256, 400},
    {BEST_LEVEL, 64, 180},                 {BEST_LEVEL, 16, 90},     {1, 0, 30},
};
// libdeflate's level 12, and BEST in full: a zlib pass at level 9 for
// each filter and that.
constexpr int64_t SMALLEST_NS_PER_PIXEL = 3200;
constexpr int64_t BEST_NS_PER_PIXEL =
    static_cast<int64_t>(std::size(BEST_FILTERS)) * LEVEL_9_NS_PER_PIXEL + SMALLEST_NS_PER_PIXEL;
// Beyond that, the filters are tried on about this many pixels in
// FILTER_SAMPLE_BANDS bands of rows spread over the image, each at least
// FILTER_SAMPLE_ROWS rows tall: a band compressed alone cannot reach back
// past its first row, so bands of one row each would favour the filters
// that need no row above.
constexpr int64_t FILTER_SAMPLE_PIXELS = 1 << 18;
constexpr int32_t FILTER_SAMPLE_BANDS = 4;
constexpr int32_t FILTER_SAMPLE_ROWS = 4;

bool Affordable(int64_t pixels, int64_t nsPerPixel)
{
  return pixels <= EFFORT_BUDGET_NS / nsPerPixel;
}

const Engine& DefaultEngine(int64_t sheetPixels)
{
  for (const Engine& engine : DEFAULT_ENGINES)
    if (Affordable(sheetPixels, engine.worstNsPerPixel))
      return engine;
  return DEFAULT_ENGINES[std::size(DEFAULT_ENGINES) - 1];
}

ZlibPieces DeflateDefault(const Pixmap& pixmap, PngFilter filter, int32_t threads, int64_t sheetPixels)
{
  const Engine& engine = DefaultEngine(sheetPixels);
  return DeflateRangesZlib(pixmap, filter, engine.level, threads, MIN_RANGE_BYTES, engine.maxChain);
}

// The filter whose bands of rows, spread evenly down the image, zlib
// compresses smallest; std::nullopt when zlib fails.
std::optional<PngFilter> FilterOnSample(const Pixmap& pixmap, int32_t threads)
{
  const int64_t wanted = FILTER_SAMPLE_PIXELS / FILTER_SAMPLE_BANDS / pixmap.width;
  const auto bandRows = static_cast<int32_t>(
      std::clamp<int64_t>(wanted, std::min(FILTER_SAMPLE_ROWS, pixmap.height), pixmap.height));
  const int32_t bands = std::min(FILTER_SAMPLE_BANDS, pixmap.height / bandRows);
  std::optional<PngFilter> bestFilter;
  int64_t bestSize = 0;
  for (PngFilter filter : BEST_FILTERS) {
    int64_t size = 0;
    for (int32_t band = 0; band < bands; ++band) {
      const auto y = static_cast<int32_t>(int64_t{band} * pixmap.height / bands);
      const PixmapRef rows = Pixmap::CreateStatic(pixmap.PixelPtr(0, y), pixmap.width, bandRows, pixmap.pitch,
                                                  pixmap.format);
      const ZlibPieces trial = DeflateRangesZlib(*rows, filter, BEST_LEVEL, threads);
      if (trial.empty())
        return std::nullopt;
      size += PiecesSize(trial);
    }
    if (!bestFilter || size < bestSize)
      bestFilter = filter, bestSize = size;
  }
  return bestFilter;
}

// Every filter strategy through zlib on all threads; then the winning
// filter once more through libdeflate's slowest level, which cannot be split
// into ranges and runs on one thread. Past the effort budget, the filter is
// chosen on a sample and the image compressed as DEFAULT would, and then
// through libdeflate only while the budget holds both.
ZlibPieces Smallest(const Pixmap& pixmap, int32_t threads, int64_t sheetPixels)
{
  ZlibPieces best;
  PngFilter bestFilter = PngFilter::ADAPTIVE;
  if (StepsDown(PngCompression::BEST, sheetPixels)) {
    const std::optional<PngFilter> filter = FilterOnSample(pixmap, threads);
    if (!filter)
      return {};
    bestFilter = *filter;
    best = DeflateDefault(pixmap, bestFilter, threads, sheetPixels);
    if (best.empty() ||
        !Affordable(sheetPixels, DefaultEngine(sheetPixels).worstNsPerPixel + SMALLEST_NS_PER_PIXEL))
      return best;
  } else {
    for (PngFilter filter : BEST_FILTERS) {
      ZlibPieces trial = DeflateRangesZlib(pixmap, filter, BEST_LEVEL, threads);
      if (trial.empty())
        return {};
      if (best.empty() || PiecesSize(trial) < PiecesSize(best))
        best = std::move(trial), bestFilter = filter;
    }
  }
  ZlibPieces whole = DeflateWholeLibdeflate(pixmap, bestFilter, SMALLEST_LEVEL, threads);
  if (!whole.empty() && PiecesSize(whole) < PiecesSize(best))
    return whole;
  return best;
}

// filter is the one FAST and DEFAULT use; BEST tries them all. DEFAULT at
// level 9 steps down past the effort budget; other levels are the caller's.
ZlibPieces Compress(const Pixmap& pixmap, PngCompression compression, PngFilter filter, int32_t level,
                    int32_t threads, int64_t sheetPixels)
{
  switch (compression) {
  case PngCompression::FAST: return DeflateRangesLibdeflate(pixmap, filter, FAST_LEVEL, threads);
  case PngCompression::BEST: return Smallest(pixmap, threads, sheetPixels);
  default:
    if (level == BEST_LEVEL)
      return DeflateDefault(pixmap, filter, threads, sheetPixels);
    return DeflateRangesZlib(pixmap, filter, level, threads);
  }
}

constexpr uint8_t PALETTE_COLOUR_TYPE = 3;

void WriteHeader(PngChunkWriter& chunks, const Pixmap& pixmap, uint8_t colourType)
{
  uint8_t header[IHDR_BYTES] = {};
  StoreBigEndian32(header, static_cast<uint32_t>(pixmap.width));
  StoreBigEndian32(header + 4, static_cast<uint32_t>(pixmap.height));
  header[8] = 8; // bits per sample
  header[9] = colourType;
  // Compression, filter method and interlacing: 0, the only ones or none.
  chunks.Chunk("IHDR", header, IHDR_BYTES);
}

// PLTE: red, green, blue of every entry; tRNS: the alpha of the entries
// up to the last translucent one (the rest are opaque).
void WritePalette(PngChunkWriter& chunks, const IndexedPixels& indexed)
{
  std::vector<uint8_t> plte, trns;
  for (uint32_t word : indexed.palette) {
    uint8_t rgba[4];
    std::memcpy(rgba, &word, 4);
    plte.insert(plte.end(), rgba, rgba + 3);
    if (static_cast<int32_t>(trns.size()) < indexed.translucent)
      trns.push_back(rgba[3]);
  }
  chunks.Chunk("PLTE", plte.data(), static_cast<int32_t>(plte.size()));
  if (!trns.empty())
    chunks.Chunk("tRNS", trns.data(), static_cast<int32_t>(trns.size()));
}

bool Encode(const Pixmap& pixmap, IoStream& stream, PngCompression compression, int32_t level, int32_t threads,
            bool palette = false, int64_t sheetPixels = 0)
{
  if (pixmap.width <= 0 || pixmap.height <= 0)
    return false;
  const std::optional<IndexedPixels> indexed =
      palette && pixmap.format == FORMAT_RGBA8888 ? IndexColours(pixmap) : std::nullopt;
  // Palette indexes are no samples to predict: like libpng, they go
  // unfiltered.
  const Pixmap& samples = indexed ? *indexed->indexes : pixmap;
  const PngFilter filter = indexed ? PngFilter::NONE : PngFilter::ADAPTIVE;
  // Everything is compressed before the first byte goes out, so a failure
  // leaves the stream untouched.
  const int64_t effortPixels = std::max(sheetPixels, int64_t{pixmap.width} * pixmap.height);
  const ZlibPieces pieces = Compress(samples, compression, filter, level, threads, effortPixels);
  if (pieces.empty())
    return false;
  PngChunkWriter chunks(stream);
  WriteHeader(chunks, pixmap, indexed ? PALETTE_COLOUR_TYPE : PngLayoutFor(pixmap.format).colourType);
  if (indexed)
    WritePalette(chunks, *indexed);
  for (const auto& piece : pieces)
    chunks.AppendImageData(piece.data(), static_cast<int64_t>(piece.size()));
  chunks.Finish();
  return true;
}

} // namespace

bool WritePng(const Pixmap& pixmap, IoStream& stream, const PngWriteSettings& settings)
{
  return Encode(pixmap, stream, settings.compression, BEST_LEVEL, settings.threads, settings.palette,
                settings.sheetPixels);
}

bool StepsDown(PngCompression compression, int64_t sheetPixels)
{
  switch (compression) {
  case PngCompression::FAST: return false;
  case PngCompression::BEST: return !Affordable(sheetPixels, BEST_NS_PER_PIXEL);
  default: return !Affordable(sheetPixels, DEFAULT_ENGINES[0].worstNsPerPixel);
  }
}

bool WritePng(const Pixmap& pixmap, IoStream& stream, int32_t level)
{
  return Encode(pixmap, stream, PngCompression::DEFAULT, level, 0);
}
