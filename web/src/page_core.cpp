// What the page's worker calls: the sheet it holds, decoded by the
// project's own TGA and BMP decoders or handed over as pixels the browser
// decoded, and a run of the command line's stages on a copy of it.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>

#include "core/atlas/atlas.h"
#include "core/background/background.h"
#include "core/layout/layout.h"
#include "app/options.h"
#include "image/image_size.h"
#include "image/read/pixmap_loader.h"
#include "web/src/byte_stream.h"
#include "web/src/sheet_run.h"

using emscripten::val;

namespace {

// The sheet as read; every run cuts a copy, since the cut erases what it
// takes.
PixmapRef sheet;

val Refused(const std::string& message)
{
  val answer = val::object();
  answer.set("error", message);
  return answer;
}

// bytes into a new JavaScript Uint8Array (a copy: the module's memory may
// move as it grows).
val CopyBytes(const uint8_t* bytes, size_t size)
{
  return val::global("Uint8Array").new_(val(emscripten::typed_memory_view(size, bytes)));
}

val SheetSize()
{
  if (!sheet)
    return val::null();
  val answer = val::object();
  answer.set("width", sheet->width);
  answer.set("height", sheet->height);
  return answer;
}

// Decodes the file at bytes as TGA (or, with bmp, as BMP) into the sheet:
// its size, "error" for a refusal, or null for a file the decoder does not
// take.
val DecodeOwn(uintptr_t bytes, size_t size, bool bmp)
{
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes);
  auto stream = std::make_shared<ByteStream>(std::vector<uint8_t>(data, data + size));
  PixmapLoaderTGA tga;
  PixmapLoaderBMP bmpLoader;
  PixmapLoader& loader = bmp ? static_cast<PixmapLoader&>(bmpLoader) : tga;
  try {
    PixmapRef image = loader.LoadPixmap(stream);
    if (!image)
      return val::null();
    sheet = std::move(image);
    return SheetSize();
  } catch (const ImageTooLarge& refusal) {
    return Refused(refusal.what());
  } catch (const StreamException&) {
    return val::null();
  } catch (const std::bad_alloc&) {
    return Refused("not enough memory to decode it");
  }
}

// Takes width x height pixels at pixels, rows packed: grey (format 1) or
// RGBA (6), as the tool's PNG decoder gives them.
val SetSheet(uintptr_t pixels, int32_t width, int32_t height, int32_t format)
{
  const PixelFormat f = format == FORMAT_I8 ? FORMAT_I8 : FORMAT_RGBA8888;
  PixmapRef image = Pixmap::Create(width, height, f, 4);
  if (!image)
    return Refused("not enough memory to decode it");
  const int64_t row = int64_t{width} * BytesPerPixel(f);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(image->pixels + y * image->pitch, reinterpret_cast<const uint8_t*>(pixels) + y * row,
                static_cast<size_t>(row));
  sheet = std::move(image);
  return SheetSize();
}

// The pixmap's pixels as RGBA rows, packed, into a new Uint8Array.
val RgbaPixels(const Pixmap& pixmap)
{
  PixmapRef rgba = pixmap.format == FORMAT_RGBA8888 ? PixmapRef() : pixmap.Convert(FORMAT_RGBA8888);
  const Pixmap& p = rgba ? *rgba : pixmap;
  const size_t row = static_cast<size_t>(p.width) * 4;
  val out = val::global("Uint8Array").new_(row * static_cast<size_t>(p.height));
  for (int32_t y = 0; y < p.height; ++y)
    out.call<void>("set", val(emscripten::typed_memory_view(row, p.pixels + y * p.pitch)), row * static_cast<size_t>(y));
  return out;
}

val SheetRgba()
{
  return RgbaPixels(*sheet);
}

// The pixel's colour as --background names it.
std::string ColourAt(int32_t x, int32_t y)
{
  if (!sheet || x < 0 || y < 0 || x >= sheet->width || y >= sheet->height)
    return {};
  return ColourName(sheet->ReadPixel(x, y));
}

std::vector<std::string> Strings(const val& array)
{
  return array.isUndefined() ? std::vector<std::string>() : emscripten::vecFromJSArray<std::string>(array);
}

val Rect(const PixelRect& r)
{
  val o = val::object();
  o.set("x", r.x);
  o.set("y", r.y);
  o.set("w", r.w);
  o.set("h", r.h);
  return o;
}

val Describe(const SheetRun& run)
{
  val answer = val::object();
  answer.set("background", ColourName(run.background));
  answer.set("gridLine", run.gridLine);
  answer.set("droppedLine", run.droppedLine);
  val frames = val::array();
  for (const AtlasFrameView f : run.atlas.frames) {
    val frame = val::object();
    frame.set("name", std::string(f.name));
    frame.set("sheet", Rect(f.sheet));
    frame.set("frame", Rect(f.frame));
    frame.set("page", f.page);
    frame.set("animation", std::string(f.animation));
    frames.call<void>("push", frame);
  }
  answer.set("frames", frames);
  val animations = val::array();
  for (const AtlasAnimation& a : run.atlas.animations) {
    val animation = val::object();
    animation.set("name", a.name);
    animation.set("frames", val::array(std::vector<int32_t>(a.frames.begin(), a.frames.end())));
    animations.call<void>("push", animation);
  }
  answer.set("animations", animations);
  answer.set("fps", run.atlas.fps);
  for (const auto& [key, list] : {std::pair{"images", &run.images}, std::pair{"extras", &run.extras}}) {
    val images = val::array();
    for (const auto& [name, pixmap] : *list) {
      val image = val::object();
      image.set("name", name);
      image.set("width", pixmap->width);
      image.set("height", pixmap->height);
      image.set("rgba", RgbaPixels(*pixmap));
      images.call<void>("push", image);
    }
    answer.set(key, images);
  }
  val files = val::array();
  for (const auto& [name, text] : run.files) {
    val file = val::object();
    file.set("name", name);
    file.set("bytes", CopyBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    files.call<void>("push", file);
  }
  answer.set("files", files);
  return answer;
}

// Cuts and lays out a copy of the sheet as the command line args (its
// options, without file names) asks: the tool's own parser reads them, so
// the page takes every option the tool takes, with the same limits and the
// same messages. progress(done, total) is called as the cut goes down the
// sheet.
val Run(std::string fileName, val args, val progress)
{
  if (!sheet)
    return Refused("no sheet");
  std::vector<std::string> words = {"spritestrip"};
  for (std::string& word : Strings(args))
    words.push_back(std::move(word));
  const CommandLine line = ParseCommandLine(words);
  if (line.action == CommandLine::Action::UsageError)
    return Refused(line.error);
  if (line.action != CommandLine::Action::Run || !line.files.empty())
    return Refused("the page takes options alone: it cuts the sheet it shows");
  if (line.options.background.rule == BackgroundChoice::Rule::Ask)
    return Refused("the page needs --background: it asks no question");
  if (line.options.fromAtlas)
    return Refused("--from-atlas: the page cuts by its own rules only");
  SheetStage stage = SheetStage::Cut;
  try {
    int64_t shown = -1;
    const auto report = [&](int64_t done, int64_t total) {
      const int64_t percent = total > 0 ? done * 100 / total : 100;
      if (percent != shown)
        progress(val(static_cast<double>(done)), val(static_cast<double>(total)));
      shown = percent;
    };
    return Describe(RunSheet(fileName, sheet->Convert(sheet->format), line.options, report, stage));
  } catch (const SheetRefusal& refusal) {
    return Refused(refusal.what());
  } catch (const std::bad_alloc&) {
    return Refused(stage == SheetStage::Cut      ? "not enough memory to cut it"
                   : stage == SheetStage::LayOut ? "not enough memory to lay it out"
                                                 : "not enough memory to compose its result");
  }
}

val FormatNames()
{
  val names = val::array();
  for (const AtlasFormat& f : AtlasFormats()) {
    val format = val::object();
    format.set("name", f.name);
    format.set("ending", f.ending);
    format.set("readers", f.readers);
    names.call<void>("push", format);
  }
  return names;
}

} // namespace

EMSCRIPTEN_BINDINGS(spritestrip)
{
  emscripten::function("decodeOwn", &DecodeOwn);
  emscripten::function("setSheet", &SetSheet);
  emscripten::function("sheetRgba", &SheetRgba);
  emscripten::function("sheetSize", &SheetSize);
  emscripten::function("colourAt", &ColourAt);
  emscripten::function("run", &Run);
  emscripten::function("formats", &FormatNames);
}
