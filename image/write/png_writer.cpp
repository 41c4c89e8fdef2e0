#include "image/write/png_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <memory>
#include <new>
#include <stdexcept>

#include "image/big_endian.h"
#include "image/write/deflate_libdeflate.h"
#include "image/write/deflate_search_work.h"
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

// The CPU a sheet's PNGs may take together, and what each setting takes
// per pixel in the worst case, measured on two colours in noise as RGBA and
// as one-byte palette indexes (a 100 KB PNG can hold 7,000 rows of 16,384
// such pixels), with the steps its match search takes there per pixel
// (image/write/deflate_search_work.h). Level 9 with a shorter chain keeps most of
// its compression at a fraction of its worst time; zlib keeps its
// streaming engine, whose memory does not grow with the image. A sheet
// whose PNGs could not pass the budget even as noise is never measured.
constexpr int64_t EFFORT_BUDGET_NS = 30'000'000'000;
struct Engine {
  int32_t level;
  int32_t maxChain; // 0: the level's own
  int64_t worstNsPerPixel;
  double worstStepsPerPixel; // 0: not measured
};
constexpr int32_t LEVEL_9_CHAIN = 4096;
constexpr int64_t LEVEL_9_NS_PER_PIXEL = 3600;
// The strongest first; the last is taken whatever the cost.
constexpr Engine DEFAULT_ENGINES[] = {
    {BEST_LEVEL, 0, LEVEL_9_NS_PER_PIXEL, 577}, {BEST_LEVEL, 1024, 1000, 153}, {BEST_LEVEL, 256, 400, 38},
    {BEST_LEVEL, 64, 180, 9.5},                 {BEST_LEVEL, 16, 90, 2.4},     {1, 0, 30, 0},
};
constexpr int32_t MEASURED_ENGINES = static_cast<int32_t>(std::size(DEFAULT_ENGINES)) - 1;
constexpr std::array<int32_t, MEASURED_ENGINES> SEARCH_CHAINS = {LEVEL_9_CHAIN, 1024, 256, 64, 16};
// BEST may take twice DEFAULT's budget: its first pass is DEFAULT's own.
constexpr int64_t BEST_BUDGET_NS = 2 * EFFORT_BUDGET_NS;
// libdeflate's level 12, whatever the pixels (on the benchmark's strips it
// takes 600 to 1,200 ns a pixel), and BEST in full: a zlib pass at level 9
// for each filter and that. Where even noise would do that within DEFAULT's
// budget (1.2 million pixels), BEST weighs nothing.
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

// What each default engine would cost the sheet's PNGs if all were like
// this image: its share of noise's steps times noise's time. Doubles, as
// the products pass 64 bits; a fixed sequence of IEEE divisions and
// products, so the same on every machine.
struct EffortEstimate {
  std::array<double, MEASURED_ENGINES> ns{};
};

EffortEstimate EstimateEffort(const Pixmap& pixmap, PngFilter filter, int32_t threads, int64_t sheetPixels)
{
  const SearchWork work = SampleSearchWork(pixmap, filter, threads, SEARCH_CHAINS);
  EffortEstimate estimate;
  if (work.bytes == 0)
    return estimate;
  const double bytesPerPixel =
      static_cast<double>(PngRawRows(pixmap).Bytes() + 1) / static_cast<double>(pixmap.width);
  for (int32_t i = 0; i < MEASURED_ENGINES; ++i) {
    const Engine& engine = DEFAULT_ENGINES[i];
    const double stepsPerPixel = static_cast<double>(work.steps[static_cast<size_t>(i)]) /
                                 static_cast<double>(work.bytes) * bytesPerPixel;
    estimate.ns[static_cast<size_t>(i)] = static_cast<double>(sheetPixels) *
                                          static_cast<double>(engine.worstNsPerPixel) *
                                          (stepsPerPixel / engine.worstStepsPerPixel);
  }
  return estimate;
}

// The engine DEFAULT takes, and what it is estimated to cost the sheet.
struct EngineChoice {
  const Engine* engine;
  double ns;
};

// The strongest engine the estimate fits in the budget.
EngineChoice ChooseEngine(const EffortEstimate& estimate, int64_t sheetPixels)
{
  for (int32_t i = 0; i < MEASURED_ENGINES; ++i)
    if (estimate.ns[static_cast<size_t>(i)] <= static_cast<double>(EFFORT_BUDGET_NS))
      return {&DEFAULT_ENGINES[i], estimate.ns[static_cast<size_t>(i)]};
  const Engine& last = DEFAULT_ENGINES[MEASURED_ENGINES];
  return {&last, static_cast<double>(sheetPixels) * static_cast<double>(last.worstNsPerPixel)};
}

EngineChoice DefaultEngine(const Pixmap& pixmap, PngFilter filter, int32_t threads, int64_t sheetPixels)
{
  if (!StepsDown(PngCompression::DEFAULT, sheetPixels))
    return {&DEFAULT_ENGINES[0], static_cast<double>(sheetPixels) * LEVEL_9_NS_PER_PIXEL};
  return ChooseEngine(EstimateEffort(pixmap, filter, threads, sheetPixels), sheetPixels);
}

// The compressed bytes below which one more seam between ranges (some 50
// bytes) would add more than a thousandth to the file.
constexpr int64_t BYTES_WORTH_A_SEAM = 50'000;

// pixmap through zlib in ranges on threads threads. A small image that
// compresses very well pays for its seams in size: it is compressed again
// as one range, the bytes a plain encoder writes, at little cost, since
// such data compresses quickly. The decision is the size's, never the
// clock's.
ZlibPieces RangesUnlessSmall(const Pixmap& pixmap, PngFilter filter, int32_t level, int32_t threads, int32_t maxChain)
{
  ZlibPieces pieces = DeflateRangesZlib(pixmap, filter, level, threads, MIN_RANGE_BYTES, maxChain);
  const int64_t filtered = (PngRawRows(pixmap).Bytes() + 1) * pixmap.height;
  const int64_t seams = static_cast<int64_t>(PlanRanges(filtered, threads).size()) - 1;
  if (seams > 0 && !pieces.empty() && PiecesSize(pieces) < BYTES_WORTH_A_SEAM * seams)
    pieces = DeflateRangesZlib(pixmap, filter, level, 1, MIN_RANGE_BYTES, maxChain);
  return pieces;
}

ZlibPieces Deflate(const Pixmap& pixmap, PngFilter filter, int32_t threads, const Engine& engine)
{
  return RangesUnlessSmall(pixmap, filter, engine.level, threads, engine.maxChain);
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

// The smallest stream so far and its filter; Offer keeps a smaller one.
struct Smallest {
  ZlibPieces pieces;
  PngFilter filter = PngFilter::ADAPTIVE;

  // False when the trial failed (it came back empty).
  bool Offer(ZlibPieces trial, PngFilter trialFilter)
  {
    if (trial.empty())
      return false;
    if (pieces.empty() || PiecesSize(trial) < PiecesSize(pieces))
      pieces = std::move(trial), filter = trialFilter;
    return true;
  }
};

// Every filter strategy through zlib at level 9 on all threads; then the
// winning filter once more through libdeflate's slowest level, which cannot
// be split into ranges and runs on one thread.
ZlibPieces EveryStrategy(const Pixmap& pixmap, int32_t threads)
{
  Smallest best;
  for (PngFilter filter : BEST_FILTERS)
    if (!best.Offer(RangesUnlessSmall(pixmap, filter, BEST_LEVEL, threads, DEFAULT_ENGINES[0].maxChain), filter))
      return {};
  best.Offer(DeflateWholeLibdeflate(pixmap, best.filter, SMALLEST_LEVEL, threads), best.filter);
  return std::move(best.pieces);
}

// BEST: every strategy while the budget holds them all. Beyond that,
// DEFAULT's own stream first, so that BEST is never larger; then, each
// while the budget still holds it: DEFAULT's filter at level 9 in one range
// when DEFAULT splits it (libpng's own stream, with no seams, so that BEST
// is not larger than that either), the filter that wins on a sample of rows
// compressed as DEFAULT would, and libdeflate's slowest level with the
// winning filter.
ZlibPieces SmallestStream(const Pixmap& pixmap, PngFilter defaultFilter, int32_t threads, int64_t sheetPixels)
{
  if (!StepsDown(PngCompression::BEST, sheetPixels))
    return EveryStrategy(pixmap, threads);
  const EffortEstimate estimate = EstimateEffort(pixmap, defaultFilter, threads, sheetPixels);
  const EngineChoice choice = StepsDown(PngCompression::DEFAULT, sheetPixels)
                                  ? ChooseEngine(estimate, sheetPixels)
                                  : EngineChoice{&DEFAULT_ENGINES[0], estimate.ns[0]};
  const auto budget = static_cast<double>(BEST_BUDGET_NS);
  const double smallestNs = static_cast<double>(sheetPixels) * SMALLEST_NS_PER_PIXEL;
  const bool levelNine = choice.engine == &DEFAULT_ENGINES[0];
  if (levelNine && estimate.ns[0] * static_cast<double>(std::size(BEST_FILTERS)) + smallestNs <= budget)
    return EveryStrategy(pixmap, threads);

  Smallest best;
  if (!best.Offer(Deflate(pixmap, defaultFilter, threads, *choice.engine), defaultFilter))
    return {};
  double spent = choice.ns;
  const int64_t filteredBytes = (PngRawRows(pixmap).Bytes() + 1) * pixmap.height;
  if (levelNine && PlanRanges(filteredBytes, threads).size() > 1 && spent + choice.ns <= budget) {
    spent += choice.ns;
    if (!best.Offer(DeflateRangesZlib(pixmap, defaultFilter, BEST_LEVEL, 1), defaultFilter))
      return {};
  }
  const std::optional<PngFilter> sampled = FilterOnSample(pixmap, threads);
  if (!sampled)
    return {};
  if (*sampled != defaultFilter && spent + choice.ns <= budget) {
    spent += choice.ns;
    if (!best.Offer(Deflate(pixmap, *sampled, threads, *choice.engine), *sampled))
      return {};
  }
  if (spent + smallestNs <= budget)
    best.Offer(DeflateWholeLibdeflate(pixmap, best.filter, SMALLEST_LEVEL, threads), best.filter);
  return std::move(best.pieces);
}

// filter is the one FAST and DEFAULT use; BEST tries them all. DEFAULT at
// level 9 steps down past the effort budget; other levels are the caller's.
ZlibPieces Compress(const Pixmap& pixmap, PngCompression compression, PngFilter filter, int32_t level,
                    int32_t threads, int64_t sheetPixels)
{
  switch (compression) {
  case PngCompression::FAST: return DeflateRangesLibdeflate(pixmap, filter, FAST_LEVEL, threads);
  case PngCompression::BEST: return SmallestStream(pixmap, filter, threads, sheetPixels);
  default:
    if (level == BEST_LEVEL)
      return Deflate(pixmap, filter, threads, *DefaultEngine(pixmap, filter, threads, sheetPixels).engine);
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

ZlibSettings DefaultZlibSettings(const Pixmap& pixmap, int32_t threads, int64_t sheetPixels)
{
  const Engine& engine = *DefaultEngine(pixmap, PngFilter::ADAPTIVE, threads, sheetPixels).engine;
  return {engine.level, engine.maxChain};
}

bool WritePng(const Pixmap& pixmap, IoStream& stream, int32_t level)
{
  return Encode(pixmap, stream, PngCompression::DEFAULT, level, 0);
}
