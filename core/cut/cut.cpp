#include "core/cut/cut.h"

#include "core/cut/cut_merge.h"
#include "core/cut/sheet_fill.h"

namespace {

// The cut without --merge: every group is a sprite of its own. The seed's
// group is filled and its box erased (with --exact, its runs), so every
// pixel a fill takes is gone before the next fill, and the one block of
// visited flags serves them all without ever being cleared.
class GroupCutter {
public:
  GroupCutter(PixmapRef sheet, uint32_t colour, const CutOptions& options)
      : _fill(std::move(sheet), colour, options.alphaThreshold, options.tolerance),
        _tally(options.minArea, options.limits),
        _exact(options.exact)
  {
    _fill.LimitRuns(options.limits.runs);
  }

  // Narrows the view to the content's box; false when no content is left.
  bool TrimView() { return _fill.TrimView(); }
  // Takes out the group at the leftmost content pixel of the view's top
  // row and erases its box (with --exact, its pixels). Unless the sprite is
  // smaller than the minimum area, gives a copy of the box, placed where it
  // lay in the sheet, and sets viewBox to the box in view coordinates;
  // otherwise gives a Sprite without pixels.
  template <bool EightConnected>
  Sprite ExtractSprite(PixelRect& viewBox);

private:
  SheetFill _fill;
  CutTally _tally;
  bool _exact;
  std::vector<Run> _runs; // with --exact, the runs of the sprite being cut
};

template <bool EightConnected>
Sprite GroupCutter::ExtractSprite(PixelRect& viewBox)
{
  // TrimView left the seed on the leftmost content pixel of the top row.
  const Pos seed = _fill.Seed();
  _runs.clear();
  const Group group = _exact ? _fill.FillGroup<EightConnected>(seed.x, seed.y, _runs)
                              : _fill.FillGroup<EightConnected>(seed.x, seed.y);
  const bool first = _tally.Empty();
  viewBox = _fill.InView(group.box);
  const bool keep = _tally.Add(viewBox.w, viewBox.h, group.area);
  PixmapRef pixels;
  if (_exact)
    pixels = _fill.CopyAndEraseRuns(group.box, _runs, keep);
  else if (first && _fill.IsWholeView(group.box))
    pixels = _fill.TakeWholeView(group.box, keep);
  else
    pixels = _fill.CopyAndEraseBox(group.box, keep);
  return keep ? Sprite::Create(std::move(pixels), group.box.sx, group.box.sy) : Sprite{};
}

// Hands every kept sprite on until only background is left.
template <typename Cutter>
void CutAll(Cutter& cutter, bool eightConnected, const SpriteSink& sink)
{
  PixelRect viewBox;
  while (cutter.TrimView()) {
    Sprite sprite = eightConnected ? cutter.template ExtractSprite<true>(viewBox)
                                 : cutter.template ExtractSprite<false>(viewBox);
    if (sprite.pixels)
      sink(std::move(sprite), viewBox);
  }
}

} // namespace

void CutSprites(uint32_t colour, PixmapRef sheet, const CutOptions& options, const SpriteSink& sink)
{
  if (sheet->format != FORMAT_RGBA8888)
    sheet = sheet->Convert(FORMAT_RGBA8888);
  if (options.merge >= 0) {
    MergingCutter cutter(std::move(sheet), colour, options);
    CutAll(cutter, options.eightConnected, sink);
  } else {
    GroupCutter cutter(std::move(sheet), colour, options);
    CutAll(cutter, options.eightConnected, sink);
  }
}

std::vector<Sprite> CutSprites(uint32_t colour, PixmapRef sheet, const CutOptions& options)
{
  std::vector<Sprite> sprites;
  CutSprites(colour, std::move(sheet), options, [&](Sprite sprite, const PixelRect&) { sprites.push_back(std::move(sprite)); });
  return sprites;
}
