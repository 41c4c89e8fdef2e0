#include "app/run_driver.h"

#include <unistd.h>

#include <string>

#include "app/result_file.h"
#include "app/sheet_cutter.h"
#include "app/sprite_strip.h"
#include "app/trim.h"
#include "console/dialogue.h"
#include "console/path_names.h"
#include "console/text_ops.h"
#include "image/image_reader.h"
#include "image/image_size.h"

namespace {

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

int RunDriver(const std::vector<String>& args)
{
  int status = 0;
  int32_t imageNumber = 0;
  for (size_t i = 1; i < args.size(); ++i) {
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
    PrintLine(u"Gib die Hintergrundfarbe ein, Standard (leere Eingabe) ist = \"255,0,255\"");
    const uint32_t colour = BackgroundColour(AskLine(u"|> "));

    std::vector<Timg> sprites = CutSprites(colour, std::move(image));
    if (sprites.empty()) {
      ReportProblem(Quoted(FileNamePart(argument)) + ": only background, no sprites; nothing written");
      continue;
    }
    const PixmapRef strip = Trim(colour, AssembleStrip(colour, sprites));
    const String resultPath = BaseNamePart(argument) + u"_result.png";
    std::string problem;
    if (!WriteResultFile(*strip, resultPath, problem)) {
      ReportProblem("cannot write " + Quoted(resultPath) + ": " + problem);
      status = 1;
    }
  }
  return status;
}
