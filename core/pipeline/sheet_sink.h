#pragma once
// Where one sheet's run through the pipeline hands what it makes: a line
// for every sprite as it is cut, its notes, and each file's content once
// ready. The tool prints them and writes files; the page keeps them for
// the browser.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/atlas/atlas.h"
#include "image/pixmap.h"

// What a note is about: each sink chooses which it shows.
enum class SheetNote {
  Grid,         // the grid --grid auto found, or that it found none
  CellsDropped, // grid cells that reach past the sheet's edge
  NoSprites,    // the sheet is background alone: nothing is made
  Duplicates,   // sprites that repeat another's pixels, stored once
  WideResult,   // a page wider than many GPUs take
  Specks,       // frames far smaller than the rest of their animation, left out of it
};

class SheetSink {
public:
  virtual ~SheetSink() = default;

  // A sprite taken out of the sheet, with the box its line gives: in the
  // coordinates of what was left of the sheet then (a grid cell's and an
  // atlas frame's in the sheet's own). done of the sheet's rows lie behind
  // the cut.
  virtual void Sprite(const PixelRect& box, int32_t done, int32_t rows) = 0;
  // Every sprite has been handed over.
  virtual void CutDone() {}
  // A note on the sheet, in words that do not name it.
  virtual void Note(SheetNote kind, const std::string& words) = 0;

  // Keeps an RGBA sheet as it is before the cut takes it apart, for the
  // preview, and gives what brings it back: by default a plain copy.
  virtual std::function<PixmapRef()> KeepSheet(const Pixmap& rgba)
  {
    PixmapRef copy = rgba.Copy();
    return [copy] { return copy; };
  }

  // The atlas of every page at once, for a sink that shows the frames;
  // described only when asked for. Its frames are read from the run as
  // they are asked for: a sink that keeps them keeps frames.Held().
  virtual bool WantsWholeAtlas() const { return false; }
  virtual void WholeAtlas(const Atlas&) {}

  // The files, in the order they are made, after pngPixels: the pixels of
  // every PNG the sheet makes together. Each gives false when it could not
  // be kept.
  virtual void FilesPlanned(int64_t pngPixels) { (void)pngPixels; }
  virtual bool SpriteImage(const std::string& name, const PixmapRef& pixels) = 0;
  virtual bool Preview(const std::string& name, const PixmapRef& pixels) = 0;
  virtual bool Page(const std::string& name, const PixmapRef& pixels) = 0;
  virtual bool AtlasFile(const std::string& name, const AtlasFormat& format, const Atlas& atlas) = 0;
  // Once a file could not be kept the sink may refuse the rest: the
  // pipeline then makes none of them, and says how many there were.
  virtual bool Failed() const { return false; }
  virtual void NotMade(size_t count) { (void)count; }
};
