#include "core/cut/grid_detect.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/cut/grid_axis.h"
#include "core/cut/grid_count.h"
#include "core/cut/grid_frames.h"
#include "core/cut/grid_seams.h"
#include "core/cut/group_boxes.h"
#include "core/layout/result_limit.h"
#include "core/cut/sheet_fill.h"

namespace {

// No cell is narrower: below this, noise fits too many grids.
constexpr int32_t MIN_CELL = 4;
// Widest gap a grid believed for meeting its cell edges may have; no real
// sheet spaces its cells wider, and the search stays linear in the sheet.
constexpr int32_t MAX_EDGE_GAP = 256;
// Tiny cells may have a gap wider than a quarter of their period: 7-pixel
// tiles 3 pixels apart.
constexpr int32_t SMALL_EDGE_GAP = 3;
// Groups a cell holds on average at most where an axis has only two cells
// and no content meets their edges: frames and tiles, not lines of text.
constexpr int64_t MOST_GROUPS_IN_A_WEAK_CELL = 8;

// What the sheet's groups look like along one axis.
struct AxisProfile {
  int32_t size = 0;
  std::vector<int32_t> contentBefore; // lines holding content before each position, size + 1 of them
  std::vector<int64_t> cuts;          // cuts[b]: groups holding both line b - 1 and line b
  // The groups by their first line: those starting at line are
  // ends[startsBefore[line]] up to ends[startsBefore[line + 1]], each given
  // by the line after its last.
  std::vector<int32_t> startsBefore, ends;
  std::vector<std::pair<int32_t, int32_t>> spans; // every group's first and last line

  // Whether the lines from first up to end hold no content.
  bool Empty(int64_t first, int64_t end) const { return contentBefore[end] == contentBefore[first]; }
  bool HasContent(int32_t line) const { return !Empty(line, line + 1); }
  // The empty lines before the first content line, and after the last.
  int32_t Leading() const
  {
    return static_cast<int32_t>(std::upper_bound(contentBefore.begin(), contentBefore.end(), 0) - contentBefore.begin()) - 1;
  }
  int32_t Trailing() const
  {
    const int32_t total = contentBefore.back();
    return size - static_cast<int32_t>(std::lower_bound(contentBefore.begin(), contentBefore.end(), total) - contentBefore.begin());
  }
};

struct SheetGroups {
  std::vector<Box> boxes;
  std::vector<uint8_t> columnHas, rowHas; // whether each column (row) holds content
};

// The boxes of the sheet's 4-connected groups, each filled once with the
// cut's own fill, which keeps a flag a pixel and no record of runs (a comb
// of single pixels has a run for every other pixel); std::nullopt past
// MAX_SPRITES groups, as many as a sheet may give.
std::optional<SheetGroups> FindGroups(const Pixmap& sheet, const ContentRule& rule)
{
  // The fill only reads the sheet: nothing is erased.
  SheetFill fill(Pixmap::CreateStatic(sheet.pixels, sheet.width, sheet.height, sheet.pitch, sheet.format), rule);
  SheetGroups found;
  // A group's columns (rows) are one stretch, as it is connected: every
  // box marks its stretch here, +1 where it starts and -1 after its end.
  std::vector<int32_t> columnMarks(static_cast<size_t>(sheet.width) + 1, 0);
  std::vector<int32_t> rowMarks(static_cast<size_t>(sheet.height) + 1, 0);
  for (int32_t y = 0; y < sheet.height; ++y)
    for (int32_t x = fill.NextUnvisited(0, y); x < sheet.width; x = fill.NextUnvisited(x + 1, y)) {
      if (static_cast<int64_t>(found.boxes.size()) == MAX_SPRITES)
        return std::nullopt;
      const Box box = fill.FillGroup<false>(x, y).box;
      found.boxes.push_back(box);
      ++columnMarks[static_cast<size_t>(box.sx)], --columnMarks[static_cast<size_t>(box.ex) + 1];
      ++rowMarks[static_cast<size_t>(box.sy)], --rowMarks[static_cast<size_t>(box.ey) + 1];
    }
  const auto covered = [](const std::vector<int32_t>& marks) {
    std::vector<uint8_t> has(marks.size() - 1);
    int32_t open = 0;
    for (size_t i = 0; i < has.size(); ++i)
      has[i] = (open += marks[i]) > 0;
    return has;
  };
  found.columnHas = covered(columnMarks);
  found.rowHas = covered(rowMarks);
  return found;
}

// One axis's profile: horizontal takes columns and the boxes' x extents.
AxisProfile ProfileOf(const SheetGroups& groups, bool horizontal)
{
  const std::vector<uint8_t>& has = horizontal ? groups.columnHas : groups.rowHas;
  AxisProfile axis;
  axis.size = static_cast<int32_t>(has.size());
  axis.contentBefore.assign(has.size() + 1, 0);
  for (size_t i = 0; i < has.size(); ++i)
    axis.contentBefore[i + 1] = axis.contentBefore[i] + has[i];
  std::vector<int64_t> change(has.size() + 1, 0);
  axis.startsBefore.assign(has.size() + 1, 0);
  for (const Box& box : groups.boxes) {
    const int32_t first = horizontal ? box.sx : box.sy, last = horizontal ? box.ex : box.ey;
    ++change[static_cast<size_t>(first) + 1];
    --change[static_cast<size_t>(last) + 1];
    ++axis.startsBefore[static_cast<size_t>(first) + 1];
    axis.spans.emplace_back(first, last);
  }
  for (size_t i = 1; i <= has.size(); ++i)
    axis.startsBefore[i] += axis.startsBefore[i - 1];
  axis.ends.resize(groups.boxes.size());
  std::vector<int32_t> placed(axis.startsBefore.begin(), axis.startsBefore.end() - 1);
  for (const Box& box : groups.boxes)
    axis.ends[static_cast<size_t>(placed[static_cast<size_t>(horizontal ? box.sx : box.sy)]++)] =
        (horizontal ? box.ex : box.ey) + 1;
  axis.cuts.assign(has.size() + 1, 0);
  for (size_t b = 1; b <= has.size(); ++b)
    axis.cuts[b] = axis.cuts[b - 1] + change[b];
  return axis;
}

// Of the cuts the edges of grid (without gaps) make through groups, those
// through groups that are not whole cells along the axis: tiles drawn to
// their cell's edges may touch and join, but a group reaching across an
// edge from inside a cell means the edge is not the grid's. A group over
// every cell is no tile either: it would fit any grid.
int64_t StrayCuts(const AxisProfile& axis, const AxisGrid& grid, int64_t cuts)
{
  const int64_t p = grid.Period();
  for (int64_t start = grid.offset; start < grid.End(); start += p) {
    const auto line = static_cast<size_t>(start);
    for (int32_t i = axis.startsBefore[line]; i < axis.startsBefore[line + 1]; ++i) {
      const int64_t end = axis.ends[static_cast<size_t>(i)];
      if ((end - grid.offset) % p == 0 && !(start == grid.offset && end == grid.End()))
        cuts -= (end - start) / p - 1;
    }
  }
  return cuts;
}

// The groups that StrayCuts cuts, counted once each, up to one more than
// budget.
int64_t StrayGroups(const AxisProfile& axis, const AxisGrid& grid, int64_t budget)
{
  const int64_t p = grid.Period();
  int64_t stray = 0;
  for (const auto& [first, last] : axis.spans)
    if (grid.CellOf(first) != grid.CellOf(last) &&
        ((first - grid.offset) % p != 0 || (last + 1 - grid.offset) % p != 0 ||
         (first == grid.offset && last + 1 == grid.End())) &&
        ++stray > budget)
      break;
  return stray;
}

// How many group edges lie on cell edges: groups starting at a cell's
// first line, groups ending at its last. Tiles drawn to their cell's edges
// are the evidence that lets touching tiles be forgiven for joining; where
// a grid's edges merely cut through sprites, they meet few group edges.
int64_t EdgesMet(const AxisProfile& axis, const AxisGrid& grid)
{
  const int64_t p = grid.Period();
  int64_t met = 0;
  for (const auto& [first, last] : axis.spans)
    met += int64_t{first >= grid.offset && (first - grid.offset) % p == 0} +
           int64_t{last + 1 >= grid.offset && (last + 1 - grid.offset) % p == grid.cell % p};
  return met;
}

// The groups that lines through the middle of every cell would cut. Where
// the cell edges are the sheet's own, they cut far fewer; in noise or
// texture every line cuts about as many.
int64_t CutsAtCellMiddles(const AxisProfile& axis, const AxisGrid& grid)
{
  int64_t cuts = 0;
  for (int64_t start = grid.offset; start < grid.End(); start += grid.Period())
    cuts += axis.cuts[static_cast<size_t>(start + grid.cell / 2)];
  return cuts;
}

// Whether a grid of a multiple of the period (gap 0, same offset) cuts no
// group stray: then the strays are sprites cut through the middle at the
// edges in between, not touching tiles.
bool CoarserGridCutsNothing(const AxisProfile& axis, const AxisGrid& grid)
{
  for (int32_t m = 2; grid.count / m >= 2; ++m) {
    if (grid.count % m != 0)
      continue;
    const AxisGrid coarse{grid.Period() * m, 0, grid.offset, grid.count / m};
    int64_t cuts = 0;
    for (int64_t k = 1; k < coarse.count; ++k)
      cuts += axis.cuts[static_cast<size_t>(coarse.offset + k * coarse.Period())];
    if (StrayCuts(axis, coarse, cuts) == 0)
      return true;
  }
  return false;
}

// Whether every group the grid cuts spans all its cells: sprites as high
// as the row they stand in, cut into cells that nothing else fills.
bool OnlyWholeAxisCut(const AxisProfile& axis, const AxisGrid& grid, int64_t cuts)
{
  const auto line = static_cast<size_t>(grid.offset);
  int64_t whole = 0;
  for (int32_t i = axis.startsBefore[line]; i < axis.startsBefore[line + 1]; ++i)
    whole += axis.ends[static_cast<size_t>(i)] == grid.End();
  return cuts == whole * (grid.count - 1);
}

// Whether a period d dividing the grid's finds a clean line (one no group
// reaches across) at every one of its steps inside the cells: then each
// cell holds a regular pattern of smaller cells, and the grid is a multiple
// of the sheet's own.
bool HasFinerPeriod(const AxisProfile& axis, const AxisGrid& grid)
{
  const int32_t p = grid.Period();
  for (int32_t d = MIN_CELL; d * 2 <= p; ++d) {
    if (p % d != 0)
      continue;
    bool clean = true;
    for (int64_t start = grid.offset; start < grid.End() && clean; start += p)
      for (int64_t line = start + d; line < start + grid.cell && clean; line += d)
        clean = axis.cuts[static_cast<size_t>(line)] == 0;
    if (clean)
      return true;
  }
  return false;
}

// Whether an axis of size pixels may end in a margin of any width: sheets
// padded out to a power of two, their cells from the first line. (Cells
// after a margin would let a font's glyphs, a pixel in from their cells'
// edges, read as narrower cells with a gap.)
bool PaddedToPowerOfTwo(int32_t size, int32_t offset)
{
  return size >= 64 && (size & (size - 1)) == 0 && offset == 0;
}

// The grid of period p, gap and offset along axis, when it explains the
// axis with at most budget stray groups; stray tells how many it cuts.
std::optional<AxisGrid> Fit(const AxisProfile& axis, int32_t p, int32_t gap, int32_t offset, int64_t budget,
                            int64_t& stray)
{
  const int64_t count = (int64_t{axis.size} - offset + gap) / p;
  if (count < 2)
    return std::nullopt;
  const AxisGrid grid{p - gap, gap, offset, static_cast<int32_t>(count)};
  const int64_t end = grid.End(), tail = axis.size - end;
  if ((tail != 0 && tail != gap && tail != offset && !PaddedToPowerOfTwo(axis.size, offset)) ||
      !axis.Empty(0, offset) || !axis.Empty(end, axis.size))
    return std::nullopt;
  // Content must sit in cells whose indexes share no factor: content in
  // every other cell alone is a grid of twice the period.
  int64_t cuts = 0, common = 0, first = -1;
  for (int64_t k = 0; k < count; ++k) {
    const int64_t start = offset + k * p;
    if (k > 0 && gap > 0 && !axis.Empty(start - gap, start))
      return std::nullopt;
    if (k > 0 && gap == 0)
      cuts += axis.cuts[static_cast<size_t>(start)];
    if (!axis.Empty(start, start + grid.cell)) {
      if (first < 0)
        first = k;
      common = std::gcd(common, k - first);
    }
  }
  if (common != 1)
    return std::nullopt;
  // Counting cuts is quick; groups cut more than once are counted once
  // only when the cuts are too many.
  stray = cuts == 0 ? 0 : StrayCuts(axis, grid, cuts);
  if (stray > 0 && budget > 0)
    budget = CutsAtCellMiddles(axis, grid) > 2 * cuts ? std::min(budget, EdgesMet(axis, grid) / 2) : 0;
  if (stray > budget && budget > 0)
    stray = StrayGroups(axis, grid, budget);
  if (stray > budget || (stray > 0 && CoarserGridCutsNothing(axis, grid)) || (cuts > 0 && OnlyWholeAxisCut(axis, grid, cuts)) ||
      HasFinerPeriod(axis, grid))
    return std::nullopt;
  return grid;
}

// Whether content meets the edges of grid's cells, on both sides, in at
// least a quarter of the cells: one sprite touching an edge by chance is
// no grid.
bool MeetsCellEdges(const AxisProfile& axis, const AxisGrid& grid)
{
  int32_t starts = 0, ends = 0;
  for (int32_t k = 0; k < grid.count; ++k) {
    const int64_t start = grid.offset + int64_t{k} * grid.Period();
    starts += axis.HasContent(static_cast<int32_t>(start));
    ends += axis.HasContent(static_cast<int32_t>(start + grid.cell - 1));
  }
  const int32_t needed = std::max(2, grid.count / 4);
  return starts >= needed && ends >= needed;
}

// Calls place(gap, offset) for each gap from low to high (below the period)
// and each offset at which cells of period p with that gap end the axis as
// sheets end: right after the last cell, after one more gap, or after a
// margin as wide as the offset; only where the margins and the first gap
// hold no content. The placements are found from the empty margins rather
// than by trying every gap with every offset: on a long strip, trying them
// all for every period cost several times the cut.
template <typename Place>
void ForEachPlacement(const AxisProfile& axis, int32_t p, int32_t low, int32_t high, const Place& place)
{
  if (low > high)
    return;
  const int32_t size = axis.size, rest = size % p;
  const int32_t lead = axis.Leading(), trail = axis.Trailing();
  const auto offer = [&](int64_t gap, int64_t offset) {
    if (gap < low || gap > high || offset > lead)
      return;
    if (gap > 0 && (offset + p > size || !axis.Empty(offset + p - gap, offset + p)))
      return;
    place(static_cast<int32_t>(gap), static_cast<int32_t>(offset));
  };
  // Nothing after the last cell: the offset is rest + gap, modulo p.
  for (const int64_t from : {-int64_t{rest}, int64_t{p} - rest})
    for (int64_t gap = std::max<int64_t>(from, low); gap <= std::min<int64_t>(high, from + lead) && gap < p; ++gap)
      offer(gap, (rest + gap) % p);
  // One more gap after the last cell: the offset is rest, the first gap
  // and the tail empty (the first gap's emptiness only shrinks as it widens).
  if (rest <= lead)
    for (int32_t gap = low; gap <= std::min(high, trail); ++gap) {
      if (gap > 0 && (rest + p > size || !axis.Empty(rest + p - gap, rest + p)))
        break;
      place(gap, rest);
    }
  // Any margin after the last cell of a sheet padded to a power of two.
  if (PaddedToPowerOfTwo(size, 0))
    for (int32_t gap = low; gap <= high; ++gap) {
      if (gap > 0 && (p > size || !axis.Empty(p - gap, p)))
        break;
      place(gap, 0);
    }
  // A margin after the last cell as wide as the offset: twice the offset
  // is rest + gap, modulo p, and the offset fits in both margins.
  const int32_t margin = std::min(lead, trail);
  if (int64_t{margin} + 1 < int64_t{high} - low + 1) {
    for (int64_t offset = 0; offset <= margin && offset < p; ++offset)
      offer(((2 * offset - rest) % p + p) % p, offset);
  } else {
    for (int64_t gap = low; gap <= high; ++gap) {
      const int64_t twice = (rest + gap) % p;
      if (twice % 2 == 0)
        offer(gap, twice / 2);
      if (p % 2 == 1 && twice % 2 == 1)
        offer(gap, (twice + p) / 2);
      if (p % 2 == 0 && twice % 2 == 0)
        offer(gap, twice / 2 + p / 2);
    }
  }
}

// The finest grid that explains the axis. A grid whose cell edges content
// meets on both sides is believed first, its gap, if any, at most a quarter
// of the period (wider empty runs are margins inside the cells); without
// one, a grid whose cells tile the axis from its first line to its last
// (offset 0; the axis ends after the last cell or its gap). Within a
// period, fewer stray groups, then meeting the edges, then the smaller gap
// and offset win.
std::optional<AxisGrid> FindAxisGrid(const AxisProfile& axis, int64_t budget)
{
  // Touching tiles may join into groups that no grid line avoids; a few
  // are forgiven where the content is dense and four or more cells tile
  // the axis. On a sparse axis, a grid that cuts a sprite is no grid.
  const bool dense = (axis.size - axis.contentBefore.back()) * 8 < axis.size;
  std::optional<AxisGrid> tileGrid;
  for (int32_t p = MIN_CELL; p < axis.size; ++p) {
    std::optional<AxisGrid> best[2]; // [0]: meets the cell edges, [1]: tiles the axis
    std::tuple<int64_t, bool, int32_t, int32_t> bestRank[2];
    const int32_t edgeGap = std::min(std::max(p / 4, std::min(SMALL_EDGE_GAP, p - MIN_CELL)), MAX_EDGE_GAP);
    const auto tryPlacement = [&](int32_t gap, int32_t offset) {
      const bool tiles = offset == 0 && ((axis.size + gap) % p == 0 || axis.size % p == 0);
      const bool forgiving = tiles && dense && gap == 0 && axis.size / p >= 4;
      int64_t stray = 0;
      const std::optional<AxisGrid> grid = Fit(axis, p, gap, offset, forgiving ? budget : 0, stray);
      if (!grid)
        return;
      const bool edges = gap <= edgeGap && MeetsCellEdges(axis, *grid);
      const auto rank = std::tuple(stray, !edges, gap, offset);
      for (const int tier : {0, 1})
        if ((tier == 0 ? edges : tiles) && (!best[tier] || rank < bestRank[tier])) {
          best[tier] = grid;
          bestRank[tier] = rank;
        }
    };
    // Two cells at least: the gap is at least 2p - size. Wider gaps than a
    // grid meeting its edges may have only where cells from offset 0 tile
    // the axis.
    const int32_t fewest = std::max(0, 2 * p - axis.size);
    ForEachPlacement(axis, p, fewest, edgeGap, tryPlacement);
    const int32_t tilingGap = (p - axis.size % p) % p;
    if (axis.size % p == 0)
      ForEachPlacement(axis, p, std::max(fewest, edgeGap + 1), p - MIN_CELL, tryPlacement);
    else if (tilingGap > edgeGap && tilingGap >= fewest && tilingGap <= p - MIN_CELL)
      ForEachPlacement(axis, p, tilingGap, tilingGap, tryPlacement);
    if (best[0])
      return best[0];
    if (!tileGrid)
      tileGrid = best[1];
  }
  return tileGrid;
}

// Whether, within every cell of a single row (across) or column of cells,
// the groups reach over one band of lines along the other axis: a frame.
// A row of glyphs or icons set apart by empty lines is not one cell.
bool OneBandPerCell(const std::vector<Box>& boxes, const AxisGrid& cells, bool across)
{
  std::vector<std::vector<std::pair<int32_t, int32_t>>> extents(static_cast<size_t>(cells.count));
  for (const Box& box : boxes) {
    const int64_t k = cells.CellOf(across ? box.sx : box.sy);
    if (k >= 0 && k == cells.CellOf(across ? box.ex : box.ey))
      extents[static_cast<size_t>(k)].emplace_back(across ? box.sy : box.sx, across ? box.ey : box.ex);
  }
  for (auto& cell : extents) {
    std::sort(cell.begin(), cell.end());
    int32_t reached = cell.empty() ? 0 : cell.front().second;
    for (const auto& [first, last] : cell) {
      if (first > reached + 1)
        return false;
      reached = std::max(reached, last);
    }
  }
  return true;
}

// Cells whose margins are half the gap all round are cells of the whole
// period from the first line, margins included: a font's table, whose
// glyphs keep off their cells' edges, is 16 x 16 cells, not 14 x 14 at
// 1,1 with a gap of 2. Where a block fills a whole cell of the narrower
// reading (along the other axis too, when it has cells), the sheet is one
// of tiles with margins of their own, and the narrower reading stays.
void WidenToMargins(const std::vector<Box>& boxes, const AxisProfile& axis, std::optional<AxisGrid>& cells,
                    const std::optional<AxisGrid>& other, bool horizontal)
{
  if (!cells || cells->gap == 0 || cells->gap != 2 * cells->offset || axis.size - cells->End() != cells->offset)
    return;
  const auto fills = [](const AxisGrid& grid, int32_t first, int32_t last) {
    return grid.CellOf(first) >= 0 && (first - grid.offset) % grid.Period() == 0 && last - first + 1 == grid.cell;
  };
  for (const Box& box : boxes)
    if (fills(*cells, horizontal ? box.sx : box.sy, horizontal ? box.ex : box.ey) &&
        (!other || fills(*other, horizontal ? box.sy : box.sx, horizontal ? box.ey : box.ex)))
      return;
  int64_t stray = 0;
  if (const std::optional<AxisGrid> whole = Fit(axis, cells->Period(), 0, 0, 0, stray))
    cells = whole;
}

using CellGrid = std::pair<AxisGrid, AxisGrid>; // across, down

// The grid the groups' axes give, when the sheet as a whole bears it out.
// alikeOnly tells whether the grid was believed only because its few cells
// hold alike figures.
std::optional<CellGrid> GroupGrid(const SheetGroups& groups, const AxisProfile& columns, const AxisProfile& rows,
                                  std::optional<AxisGrid> across, std::optional<AxisGrid> down, bool& alikeOnly)
{
  alikeOnly = false;
  // One row (column) of at least three cells: the other axis is one cell.
  const AxisGrid wholeWidth{columns.size, 0, 0, 1}, wholeHeight{rows.size, 0, 0, 1};
  if (!across && down && down->count >= 3) {
    if (OneBandPerCell(groups.boxes, *down, false))
      across = wholeWidth;
    else if (CellsHoldAlikeFrames(groups.boxes, wholeWidth, *down))
      across = wholeWidth, alikeOnly = true;
  }
  if (!down && across && across->count >= 3) {
    if (OneBandPerCell(groups.boxes, *across, true))
      down = wholeHeight;
    else if (CellsHoldAlikeFrames(groups.boxes, *across, wholeHeight))
      down = wholeHeight, alikeOnly = true;
  }
  if (!across || !down || int64_t{across->count} * down->count < 4)
    return std::nullopt;
  // Two cells along an axis whose edges no content meets are weak
  // evidence: the other axis needs three.
  const auto weak = [](const AxisProfile& axis, const AxisGrid& cells) {
    return cells.count == 2 && !MeetsCellEdges(axis, cells);
  };
  // Lines of text split down an empty column are no two cells either:
  // two cells whose edges no content meets must hold a few groups each.
  const int64_t cellCount = int64_t{across->count} * down->count;
  if ((weak(columns, *across) || weak(rows, *down)) &&
      static_cast<int64_t>(groups.boxes.size()) > cellCount * MOST_GROUPS_IN_A_WEAK_CELL)
    return std::nullopt;
  if ((weak(columns, *across) && down->count < 3) || (weak(rows, *down) && across->count < 3)) {
    if (!CellsHoldAlikeFrames(groups.boxes, *across, *down))
      return std::nullopt;
    alikeOnly = true;
  }
  // Most groups must lie within one cell, and three cells at least hold
  // one: a block or two whose edges happen to fall on a period is no grid.
  int64_t inside = 0;
  std::vector<int64_t> held;
  for (const Box& box : groups.boxes) {
    const int64_t column = across->CellOf(box.sx), row = down->CellOf(box.sy);
    if (column == across->CellOf(box.ex) && row == down->CellOf(box.ey)) {
      ++inside;
      if (held.size() < 3 && std::find(held.begin(), held.end(), row * across->count + column) == held.end())
        held.push_back(row * across->count + column);
    }
  }
  if (inside * 2 < static_cast<int64_t>(groups.boxes.size()) || held.size() < 3)
    return std::nullopt;
  return CellGrid{*across, *down};
}

// The counts of cells (columns, rows) when the content lies in cells of a
// fractional size along one axis at least: each axis counted from its
// runs of content (FractionalCount), or whole cells tiling it, or one cell
// when the other has three or more. A grid of whole pixels found along an
// axis yields to the count where it holds several runs in a cell (the
// count is finer) or invented a gap that no content meets, as 204-pixel
// cells with a gap of 1 explain 204.8-pixel frames.
std::optional<std::pair<int32_t, int32_t>> CountedCells(const SheetGroups& groups, const AxisProfile& columns,
                                                        const AxisProfile& rows, const std::optional<AxisGrid>& across,
                                                        const std::optional<AxisGrid>& down)
{
  struct Counted {
    int32_t count = 0;
    bool fractional = false;
  };
  const auto countOf = [](const std::vector<uint8_t>& has, const AxisProfile& axis, const std::optional<AxisGrid>& cells) {
    const int32_t n = FractionalCount(has);
    if (n > 0 && (!cells || cells->count < n || (cells->count == n && cells->gap > 0 && !MeetsCellEdges(axis, *cells))))
      return Counted{n, true};
    if (cells && cells->offset == 0 && cells->gap == 0 && cells->End() == axis.size)
      return Counted{cells->count, false};
    return Counted{};
  };
  Counted x = countOf(groups.columnHas, columns, across), y = countOf(groups.rowHas, rows, down);
  if (!(x.fractional && x.count >= 3) && !(y.fractional && y.count >= 3))
    return std::nullopt;
  // Frames counted one way are counted the other way too, where their runs
  // allow, whatever grid of whole pixels also fits there.
  if (x.fractional && !y.fractional)
    if (const int32_t n = FractionalCount(groups.rowHas); n > 0)
      y = {n, true};
  if (y.fractional && !x.fractional)
    if (const int32_t n = FractionalCount(groups.columnHas); n > 0)
      x = {n, true};
  // One row (column) of frames: the content of every frame spans one run
  // of lines across.
  const auto oneRun = [](const AxisProfile& axis) {
    const int32_t lead = axis.Leading(), end = axis.size - axis.Trailing();
    return end > lead && axis.contentBefore[static_cast<size_t>(end)] - axis.contentBefore[static_cast<size_t>(lead)] == end - lead;
  };
  if (x.count == 0 && y.count >= 3 && oneRun(columns))
    x.count = 1;
  if (y.count == 0 && x.count >= 3 && oneRun(rows))
    y.count = 1;
  if (x.count == 0 || y.count == 0 || int64_t{x.count} * y.count < 4)
    return std::nullopt;
  for (const Box& box : groups.boxes)
    if (CountedCellOf(box.sx, columns.size, x.count) != CountedCellOf(box.ex, columns.size, x.count) ||
        CountedCellOf(box.sy, rows.size, y.count) != CountedCellOf(box.ey, rows.size, y.count))
      return std::nullopt;
  return std::pair(x.count, y.count);
}

// The grid of tiles that touch, from the seams between them; the axes run
// over the lines holding content.
std::optional<CellGrid> SeamCells(const Pixmap& sheet, const AxisProfile& columns, const AxisProfile& rows)
{
  const SheetSeams seams = MeasureSeams(sheet);
  const int32_t left = columns.Leading(), right = columns.size - columns.Trailing();
  const int32_t top = rows.Leading(), bottom = rows.size - rows.Trailing();
  std::optional<AxisGrid> across = SeamGrid(seams.columns, bottom - top, left, right);
  std::optional<AxisGrid> down = SeamGrid(seams.rows, right - left, top, bottom);
  // Seams along one axis only are stripes (lines of text, a gradient in
  // bands), and seams between a few cells may be the edges of a few
  // blocks: seams both ways, six cells at least.
  if (!across || !down || int64_t{across->count} * down->count < 6)
    return std::nullopt;
  return CellGrid{*across, *down};
}

} // namespace

// The grid in the options' words, for a reading that fits too.
std::string AlsoFits(const CellGrid& cells)
{
  const auto pair = [](int32_t a, int32_t b, const char* between) {
    return std::to_string(a) + between + std::to_string(b);
  };
  return "also fits: grid " + pair(cells.first.cell, cells.second.cell, "x") + ", offset " +
         pair(cells.first.offset, cells.second.offset, ",") + ", gap " + pair(cells.first.gap, cells.second.gap, ",");
}

bool DetectGrid(const Pixmap& sheet, const ContentRule& rule, GridOptions& grid, std::string* doubt)
{
  if (doubt != nullptr)
    doubt->clear();
  const std::optional<SheetGroups> found = FindGroups(sheet, rule);
  if (!found || found->boxes.empty())
    return false;
  const SheetGroups& groups = *found;
  // Touching tiles may join into groups no grid line can avoid; a few such
  // strays are forgiven.
  const int64_t budget = static_cast<int64_t>(groups.boxes.size()) / 10;
  const AxisProfile columns = ProfileOf(groups, true), rows = ProfileOf(groups, false);
  std::optional<AxisGrid> across = FindAxisGrid(columns, budget);
  std::optional<AxisGrid> down = FindAxisGrid(rows, budget);
  const std::optional<AxisGrid> narrowAcross = across, narrowDown = down;
  WidenToMargins(groups.boxes, columns, across, down, true);
  WidenToMargins(groups.boxes, rows, down, across, false);
  if (const auto counts = CountedCells(groups, columns, rows, across, down)) {
    grid.columns = counts->first;
    grid.rows = counts->second;
    return true;
  }
  std::string hedge;
  bool alikeOnly = false;
  std::optional<CellGrid> cells = GroupGrid(groups, columns, rows, across, down, alikeOnly);
  if (cells && alikeOnly)
    hedge = "likely: few cells, each holding one figure alike";
  else if (cells && (across != narrowAcross || down != narrowDown) && narrowAcross && narrowDown)
    hedge = AlsoFits({*narrowAcross, *narrowDown});
  if (!cells && (cells = SeamCells(sheet, columns, rows)))
    hedge = "likely: read from where touching tiles meet";
  if (!cells)
    return false;
  if (doubt != nullptr)
    *doubt = hedge;
  grid.cellWidth = cells->first.cell;
  grid.cellHeight = cells->second.cell;
  grid.offsetX = cells->first.offset;
  grid.offsetY = cells->second.offset;
  grid.gapX = cells->first.gap;
  grid.gapY = cells->second.gap;
  return true;
}
