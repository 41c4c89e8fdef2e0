#include "image/write/png_filtered_bytes.h"

#include <algorithm>
#include <array>

#include "image/parallel_jobs.h"

namespace {

// Pixels of a row summed in one job of the adaptive choice: enough work to
// be worth a job and the buffers it sets up.
constexpr int64_t CHOICE_PART_PIXELS = int64_t{1} << 18;

using TypeSums = std::array<uint64_t, 5>;

// The type libpng's adaptive choice takes for these sums: the least, the
// earliest on a tie.
uint8_t LeastOf(const TypeSums& sums, uint32_t candidates)
{
  int chosen = -1;
  for (int type = 0; type < 5; ++type)
    if ((candidates & (1u << type)) && (chosen < 0 || sums[type] < sums[chosen]))
      chosen = type;
  return static_cast<uint8_t>(chosen);
}

// Each row's adaptive choice, made on the whole row: every candidate's sum
// counted in parts of rows on all threads, then added up per row. Filtering
// a candidate stops early once its sum passes the best so far, which never
// changes the choice, so full sums choose the same.
std::vector<uint8_t> ChooseRowTypes(const Pixmap& pixmap, uint32_t candidates, int32_t threads)
{
  const int64_t partsPerRow = (pixmap.width + CHOICE_PART_PIXELS - 1) / CHOICE_PART_PIXELS;
  const int64_t parts = partsPerRow * pixmap.height;
  std::vector<TypeSums> sums(static_cast<size_t>(parts), TypeSums{});
  RunJobs(static_cast<int32_t>(parts), threads, [&](int32_t part) {
    const auto y = static_cast<int32_t>(part / partsPerRow);
    const int64_t from = part % partsPerRow * CHOICE_PART_PIXELS;
    PngRowStretches stretches(pixmap);
    stretches.AddSums(y, from, std::min<int64_t>(pixmap.width, from + CHOICE_PART_PIXELS), candidates,
                      sums[static_cast<size_t>(part)].data());
  });
  std::vector<uint8_t> types(static_cast<size_t>(pixmap.height));
  for (int32_t y = 0; y < pixmap.height; ++y) {
    TypeSums row{};
    for (int64_t i = 0; i < partsPerRow; ++i)
      for (int type = 0; type < 5; ++type)
        row[type] += sums[static_cast<size_t>(y * partsPerRow + i)][type];
    types[static_cast<size_t>(y)] = LeastOf(row, candidates);
  }
  return types;
}

} // namespace

RowFilterPlan PlanRowFilters(const Pixmap& pixmap, PngFilter filter, int32_t threads, int64_t wideRowBytes)
{
  RowFilterPlan plan{filter, {}};
  if (PngRawRows(pixmap).Bytes() + 1 <= wideRowBytes)
    return plan;
  if (filter == PngFilter::ADAPTIVE)
    plan.wideRowTypes = ChooseRowTypes(pixmap, PngFilterCandidates(pixmap, filter), threads);
  else
    plan.wideRowTypes.assign(static_cast<size_t>(pixmap.height), static_cast<uint8_t>(filter));
  return plan;
}

FilteredBytes::FilteredBytes(const Pixmap& pixmap, const RowFilterPlan& plan, int32_t piecePixels)
    : _plan(plan), _rowBytes(PngRawRows(pixmap).Bytes() + 1), _width(pixmap.width)
{
  if (plan.wideRowTypes.empty())
    _whole.emplace(pixmap, plan.filter);
  else
    _stretches.emplace(pixmap, piecePixels);
}

FilteredBytes::Piece FilteredBytes::PieceAt(int64_t at, int64_t end)
{
  const auto y = static_cast<int32_t>(at / _rowBytes);
  const int64_t offset = at - int64_t{y} * _rowBytes;
  const int64_t most = std::min(_rowBytes - offset, end - at);
  if (_whole)
    return {_whole->Row(y) + offset, most};
  return WidePieceAt(y, offset, most);
}

FilteredBytes::Piece FilteredBytes::WidePieceAt(int32_t y, int64_t offset, int64_t most)
{
  const uint8_t type = _plan.wideRowTypes[static_cast<size_t>(y)];
  if (offset == 0) {
    _typeByte = type;
    return {&_typeByte, 1};
  }
  // Whole pixels around the samples wanted, a piece at most.
  const int64_t channels = _stretches->Channels();
  const int64_t sample = offset - 1;
  const int64_t from = sample / channels;
  const int64_t to = std::min(_width, from + _stretches->PiecePixels());
  const int64_t skip = sample - from * channels;
  const uint8_t* samples = _stretches->Filter(y, type, from, to);
  return {samples + skip, std::min(most, to * channels - sample)};
}
