#include "app/run_driver.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/atlas_json.h"
#include "app/options.h"
#include "app/result_file.h"
#include "app/sheet_cutter.h"
#include "app/sprite_strip.h"
#include "app/trim.h"
#include "console/dialogue.h"
#include "console/path_names.h"
#include "console/text_ops.h"
#include "image/image_reader.h"
#include "image/image_size.h"
#include "image/png_writer.h"

namespace {

constexpr uint32_t DEFAULT_BACKGROUND = 0xFFFF00FF;

// One line on standard error. Standard output carries only the dialogue.
void ReportProblem(const std::string& line)
{
  const std::string text = line + "\n";
  [[maybe_unused]] auto ignored = write(STDERR_FILENO, text.data(), text.size());
}

std::string Quoted(const String& text)
{
  return "\"" + StringToBytes(text) + "\"";
}

// Every pixel equal to colour becomes 0x00000000.
void MakeTransparent(uint32_t colour, TPixmap& rgba)
{
  const uint32_t background = RgbaWord(colour), clear = 0;
  for (int32_t y = 0; y < rgba.height; ++y) {
    uint8_t* p = rgba.PixelPtr(0, y);
    for (int32_t x = 0; x < rgba.width; ++x, p += 4)
      if (LoadWord(p) == background)
        std::memcpy(p, &clear, 4);
  }
}

uint32_t AskBackground(const Options& options, const TPixmap& image)
{
  if (options.autoBackground)
    return image.width > 0 && image.height > 0 ? image.ReadPixel(0, 0) : DEFAULT_BACKGROUND;
  if (options.background)
    return *options.background;
  PrintLine(u"Gib die Hintergrundfarbe ein, Standard (leere Eingabe) ist = \"255,0,255\"");
  return BackgroundColour(AskLine(u"|> "));
}

// "hero_0007"
String FrameName(const String& base, size_t index)
{
  char digits[24];
  std::snprintf(digits, sizeof digits, "_%04zu", index);
  return base + StringFromBytes(digits);
}

// Runs one image's job after it is announced. False when a file could not
// be written.
bool CutOneSheet(const String& argument, PixmapRef image, const Options& options, const String& outPrefix)
{
  const uint32_t colour = AskBackground(options, *image);
  const int32_t sheetWidth = image->width, sheetHeight = image->height;
  std::vector<Timg> sprites = CutSprites(colour, std::move(image), options.cut);
  if (sprites.empty()) {
    ReportProblem(Quoted(FileNamePart(argument)) + ": no sprites; nothing written");
    return true;
  }

  const String base = BaseNamePart(argument);
  bool written = true;
  std::string problem;
  auto write = [&](const String& path, auto&& writer) {
    if (!WriteFileAtomically(outPrefix + path, writer, problem)) {
      ReportProblem("cannot write " + Quoted(outPrefix + path) + ": " + problem);
      written = false;
      return false;
    }
    return true;
  };

  if (options.split) {
    for (size_t i = 0; i < sprites.size(); ++i) {
      PixmapRef pixels = sprites[i].p;
      if (options.transparent) {
        pixels = pixels->Copy();
        MakeTransparent(colour, *pixels);
      }
      write(FrameName(base, i) + u".png", [&](TStream& s) { return WritePng(*pixels, s, RESULT_LEVEL); });
    }
  }

  std::vector<AtlasFrame> frames;
  if (options.json)
    for (size_t i = 0; i < sprites.size(); ++i)
      frames.push_back({StringToBytes(FrameName(base, i)),
                        {0, 0, sprites[i].w, sprites[i].h},
                        {sprites[i].x, sprites[i].y, sprites[i].w, sprites[i].h}});

  std::vector<int32_t> columns;
  const PixmapRef strip = AssembleStrip(colour, sprites, options.pad, &columns);
  const PixelRect kept = ContentRect(colour, *strip);
  const PixmapRef result = strip->Window(kept.x, kept.y, kept.w, kept.h);
  if (options.transparent)
    MakeTransparent(colour, *result);

  const String resultName = base + u"_result.png";
  if (!write(resultName, [&](TStream& s) { return WritePng(*result, s, RESULT_LEVEL); }))
    return false;

  if (options.json) {
    for (size_t i = 0; i < frames.size(); ++i) {
      frames[i].frame.x = columns[i] - kept.x;
      frames[i].frame.y = -kept.y;
    }
    const AtlasMeta meta{StringToBytes(resultName), result->width, result->height,
                         StringToBytes(FileNamePart(argument)), sheetWidth, sheetHeight};
    const std::string json = AtlasJson(frames, meta);
    write(base + u"_result.json", [&](TStream& s) {
      s.WriteBytes(json.data(), static_cast<int32_t>(json.size()));
      return true;
    });
  }
  return written;
}

} // namespace

uint32_t BackgroundColour(const String& answer)
{
  String red = u"255", green = u"0", blue = u"255";
  if (!answer.empty() && ContainsText(answer, u",")) {
    const std::vector<String> pieces = SplitText(answer, u",");
    if (pieces.size() >= 3) {
      red = pieces[0];
      green = pieces[1];
      blue = pieces[2];
    }
  }
  const auto r = static_cast<uint32_t>(TextToInt(red));
  const auto g = static_cast<uint32_t>(TextToInt(green));
  const auto b = static_cast<uint32_t>(TextToInt(blue));
  return 0xFF000000u + r * 65536u + g * 256u + b;
}

int RunDriver(const std::vector<String>& args, size_t firstFile, const Options& options)
{
  String outPrefix;
  if (options.outDir) {
    std::error_code error;
    std::filesystem::create_directories(*options.outDir, error);
    if (!std::filesystem::is_directory(*options.outDir)) {
      ReportProblem("cannot make the directory \"" + *options.outDir + "\": " + error.message());
      return 1;
    }
    outPrefix = StringFromBytes(*options.outDir + "/");
  }

  int status = 0;
  int32_t imageNumber = 0;
  for (size_t i = firstFile; i < args.size(); ++i) {
    const String& argument = args[i];
    PixmapRef image;
    try {
      image = ReadImageFile(argument);
    } catch (const TImageTooLarge& refusal) {
      ReportProblem(Quoted(FileNamePart(argument)) + ": " + refusal.what() + "; skipped");
      status = 1;
      continue;
    }
    if (!image)
      continue;
    ++imageNumber;
    PrintLine(u"Bild \"" + FileNamePart(argument) + u"\" (" + IntToText(imageNumber) + u")");
    if (!CutOneSheet(argument, std::move(image), options, outPrefix))
      status = 1;
  }
  return status;
}
