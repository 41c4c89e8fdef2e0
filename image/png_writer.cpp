#include "image/png_writer.h"

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "image/big_endian.h"
#include "image/deflate_libdeflate.h"
#include "image/deflate_zlib.h"
#include "image/file_stream.h"
#include "image/png_chunks.h"
#include "image/png_palette.h"
#include "image/png_row_filter.h"

namespace {

constexpr int32_t BEST_LEVEL = 9;

// The filters BEST tries, libpng's choice first: on equal sizes it stays.
constexpr PngFilter BEST_FILTERS[] = {PngFilter::ADAPTIVE, PngFilter::NONE,    PngFilter::SUB,
                                      PngFilter::UP,       PngFilter::AVERAGE, PngFilter::PAETH};

// Every filter strategy through zlib on all threads; then the winning
// filter once more through libdeflate's slowest level, which cannot be split
// into ranges and runs on one thread.
ZlibPieces Smallest(const Pixmap& pixmap, int32_t threads)
{
  ZlibPieces best;
  PngFilter bestFilter = PngFilter::ADAPTIVE;
  for (PngFilter filter : BEST_FILTERS) {
    ZlibPieces trial = DeflateRangesZlib(pixmap, filter, BEST_LEVEL, threads);
    if (trial.empty())
      return {};
    if (best.empty() || PiecesSize(trial) < PiecesSize(best))
      best = std::move(trial), bestFilter = filter;
  }
  ZlibPieces whole = DeflateWholeLibdeflate(pixmap, bestFilter, SMALLEST_LEVEL, threads);
  if (!whole.empty() && PiecesSize(whole) < PiecesSize(best))
    return whole;
  return best;
}

// filter is the one FAST and DEFAULT use; BEST tries them all.
ZlibPieces Compress(const Pixmap& pixmap, PngCompression compression, PngFilter filter, int32_t level,
                    int32_t threads)
{
  switch (compression) {
  case PngCompression::FAST: return DeflateRangesLibdeflate(pixmap, filter, FAST_LEVEL, threads);
  case PngCompression::BEST: return Smallest(pixmap, threads);
  default: return DeflateRangesZlib(pixmap, filter, level, threads);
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
            bool palette = false)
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
  const ZlibPieces pieces = Compress(samples, compression, filter, level, threads);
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
  return Encode(pixmap, stream, settings.compression, BEST_LEVEL, settings.threads, settings.palette);
}

bool WritePng(const Pixmap& pixmap, IoStream& stream, int32_t level)
{
  return Encode(pixmap, stream, PngCompression::DEFAULT, level, 0);
}
