#include "app/tool_sheet_sink.h"

#include <unistd.h>

#include <memory>

#include "core/pipeline/path_names.h"
#include "console/dialogue.h"
#include "console/progress.h"
#include "console/standard_error.h"
#include "console/text_ops.h"
#include "image/deflated_pixels.h"
#include "image/write/png_writer.h"

namespace {

// "sx: 3, sy: 0, ex: 9, ey: 12": a sprite's box, inclusive, in the
// coordinates of what was left of the sheet when it was cut (a grid cell's
// in the sheet's own).
String SpriteLine(const PixelRect& box)
{
  return u"sx: " + IntToText(box.x) + u", sy: " + IntToText(box.y) + u", ex: " + IntToText(box.x + box.w - 1) +
         u", ey: " + IntToText(box.y + box.h - 1);
}

} // namespace

bool ShowsNotes(const Options& options)
{
  return options.progress == Options::Progress::Always ||
         (options.progress == Options::Progress::WhenTerminal && isatty(STDERR_FILENO));
}

ToolSheetSink::ToolSheetSink(const std::string& path, const Options& options, SheetFiles& files)
    : _name(Quoted(FileNamePart(path)) + ": "), _options(options), _files(files), _png(options.png)
{
}

void ToolSheetSink::Sprite(const PixelRect& box, int32_t done, int32_t rows)
{
  PrintLineBuffered(SpriteLine(box));
  UpdateProgress(done, rows);
}

void ToolSheetSink::CutDone()
{
  FinishProgress();
  FlushLines();
}

void ToolSheetSink::Note(SheetNote kind, const std::string& words)
{
  // The lines that say what became of the sheet stay; --quiet drops the
  // notes, and the note on duplicates comes with progress alone.
  const bool shown = kind == SheetNote::NoSprites    ? true
                     : kind == SheetNote::Duplicates ? ShowsNotes(_options)
                                                     : !_options.quiet;
  if (shown)
    ReportLine(_name + words);
}

std::function<PixmapRef()> ToolSheetSink::KeepSheet(const Pixmap& rgba)
{
  auto deflated = std::make_shared<DeflatedPixels>(DeflatedPixels::Of(rgba));
  return [deflated] { return deflated->Inflate(); };
}

bool ToolSheetSink::SpriteImage(const std::string& name, const PixmapRef& pixels)
{
  return _files.Write(
      name, [&](IoStream& s) { return WritePng(*pixels, s, _png); }, true);
}

bool ToolSheetSink::Preview(const std::string& name, const PixmapRef& pixels)
{
  // Compressed as by default whatever the options say, within the sheet's
  // effort.
  PngWriteSettings png;
  png.sheetPixels = _png.sheetPixels;
  return _files.Write(
      name, [&](IoStream& s) { return WritePng(*pixels, s, png); }, true);
}

bool ToolSheetSink::Page(const std::string& name, const PixmapRef& pixels)
{
  StartProgress("writing " + name);
  const bool written = _files.Write(name, [&](IoStream& s) { return WritePng(*pixels, s, _png); });
  if (written)
    FinishProgress();
  else
    EraseProgress();
  return written;
}

bool ToolSheetSink::AtlasFile(const std::string& name, const AtlasFormat& format, const Atlas& atlas)
{
  return _files.Write(name, [&](IoStream& stream) {
    // Streamed in chunks: an atlas of millions of frames is never held
    // whole.
    AtlasText text([&stream](std::string_view chunk) { stream.WriteAll(chunk.data(), chunk.size()); });
    format.write(atlas, text);
    text.Flush();
    return true;
  });
}
