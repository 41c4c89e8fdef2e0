#pragma once
// The tool's side of a sheet's run: the sprite lines and progress on the
// console as the sheet is cut, its notes on standard error, and each file
// written through the sheet's files.

#include <functional>
#include <string>

#include "app/options.h"
#include "app/output_files.h"
#include "core/pipeline/sheet_sink.h"

class ToolSheetSink : public SheetSink {
public:
  // path: the sheet's path as given.
  ToolSheetSink(const std::string& path, const Options& options, SheetFiles& files);

  void Sprite(const PixelRect& box, int32_t done, int32_t rows) override;
  void CutDone() override;
  void Note(SheetNote kind, const std::string& words) override;
  // Kept deflated: a sheet that cost its file little costs its copy
  // little more, where a plain copy would take as much as the sheet.
  std::function<PixmapRef()> KeepSheet(const Pixmap& rgba) override;

  void FilesPlanned(int64_t pngPixels) override { _png.sheetPixels = pngPixels; }
  bool SpriteImage(const std::string& name, const PixmapRef& pixels) override;
  bool Preview(const std::string& name, const PixmapRef& pixels) override;
  bool Page(const std::string& name, const PixmapRef& pixels) override;
  bool AtlasFile(const std::string& name, const AtlasFormat& format, const Atlas& atlas) override;
  bool Failed() const override { return _files.Failed(); }
  void NotMade(size_t count) override { _files.NotWritten(count); }

private:
  std::string _name; // '"hero.png": ', which starts its notes
  const Options& _options;
  SheetFiles& _files;
  PngWriteSettings _png;
};

// Whether notes are shown: with --progress, or on a terminal.
bool ShowsNotes(const Options& options);
