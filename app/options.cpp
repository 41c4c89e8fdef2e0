#include "app/options.h"

#include <charconv>

#include "app/run_driver.h"

namespace {

// Largest --pad: keeps the strip's width arithmetic far from overflow.
constexpr int64_t MAX_PAD = 65535;

// A whole number from min to max, all of the text and nothing else.
std::optional<int64_t> WholeNumber(const std::string& text, int64_t min, int64_t max)
{
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return std::nullopt;
  return value;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<String>& args)
{
  CommandLine line;
  Options& o = line.options;
  auto fail = [&line](std::string error) {
    line.action = CommandLine::Action::UsageError;
    line.error = std::move(error);
    return line;
  };

  size_t i = 1;
  for (; i < args.size(); ++i) {
    const std::string arg = StringToBytes(args[i]);
    if (arg.rfind("--", 0) != 0)
      break;
    if (arg == "--") {
      ++i;
      break;
    }
    // "--name=value" and "--name value" are the same.
    std::string name = arg;
    std::optional<std::string> value;
    if (const auto equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    auto takeValue = [&]() -> std::optional<std::string> {
      if (value)
        return value;
      if (i + 1 < args.size())
        return StringToBytes(args[++i]);
      return std::nullopt;
    };
    const bool needsValue = name == "--background" || name == "--out" || name == "--connect" ||
                            name == "--min-area" || name == "--pad";
    if (!needsValue && value)
      return fail("option " + name + " takes no value");

    if (name == "--help") {
      line.action = CommandLine::Action::Help;
    } else if (name == "--version") {
      if (line.action != CommandLine::Action::Help)
        line.action = CommandLine::Action::Version;
    } else if (name == "--json") {
      o.json = true;
    } else if (name == "--split") {
      o.split = true;
    } else if (name == "--transparent") {
      o.transparent = true;
    } else if (name == "--alpha-background") {
      o.cut.alphaIsBackground = true;
    } else if (needsValue) {
      const auto v = takeValue();
      if (!v)
        return fail("option " + name + " needs a value");
      if (name == "--background") {
        if (*v == "auto") {
          o.autoBackground = true;
          o.background.reset();
        } else {
          o.autoBackground = false;
          o.background = BackgroundColour(StringFromBytes(*v));
        }
      } else if (name == "--out") {
        if (v->empty())
          return fail("option --out needs a directory");
        o.outDir = *v;
      } else if (name == "--connect") {
        if (*v != "4" && *v != "8")
          return fail("option --connect takes 4 or 8, not \"" + *v + "\"");
        o.cut.eightConnected = *v == "8";
      } else if (name == "--min-area") {
        const auto n = WholeNumber(*v, 0, INT64_MAX);
        if (!n)
          return fail("option --min-area takes a whole number of pixels, not \"" + *v + "\"");
        o.cut.minArea = *n;
      } else {
        const auto n = WholeNumber(*v, 0, MAX_PAD);
        if (!n)
          return fail("option --pad takes a whole number from 0 to " + std::to_string(MAX_PAD) + ", not \"" + *v +
                      "\"");
        o.pad = static_cast<int32_t>(*n);
      }
    } else {
      return fail("unknown option " + name + " (see --help)");
    }
  }
  line.firstFile = i;
  return line;
}

std::string VersionText()
{
  return "spritestrip " SPRITESTRIP_VERSION "\n";
}

std::string UsageText()
{
  return R"(Usage: spritestrip [OPTION]... FILE...
Cuts every sprite out of each sprite sheet FILE (PNG, JPEG, TGA or BMP) and
writes them side by side, tallest first, as NAME_result.png.

Without options the tool asks for each sheet's background colour on the
console (an empty answer means 255,0,255), takes relative paths in the
program's directory and writes its results there.

Options (only before the files; "--" ends them):
  --background COLOUR  answer the colour question for every sheet, without
                       asking: R,G,B as at the prompt, or "auto" for each
                       sheet's top-left pixel, alpha included
                         spritestrip --background 0,0,0 sheet.png
                         spritestrip --background auto transparent.png
  --out DIR            write results into DIR (made if missing) and take
                       relative paths from the current directory
                         spritestrip --out cut sheets/*.png
  --json               also write NAME_result.json, a texture atlas
                       ("JSON hash" layout) naming every sprite's frame in
                       the result and its rectangle in the sheet
                         spritestrip --json --background auto hero.png
  --split              also write every sprite as NAME_0000.png, NAME_0001.png,
                       ... in the order they were cut out
                         spritestrip --split --out frames hero.png
  --connect 8          pixels touching at a corner belong to one sprite
                       (default 4: only edges connect)
                         spritestrip --connect 8 font.png
  --min-area N         drop groups of fewer than N pixels (specks, noise):
                       they are erased but not reported or kept
                         spritestrip --min-area 4 scan.png
  --alpha-background   every fully transparent pixel counts as background,
                       whatever its colour channels
                         spritestrip --alpha-background --background 256,0,0 a.png
  --pad N              N background columns after each sprite instead of 1
                         spritestrip --pad 4 sheet.png
  --transparent        make every background-coloured pixel of the results
                       fully transparent
                         spritestrip --transparent --background 255,0,255 a.png
  --help               show this text
  --version            show the version

Exit status: 0 done; 1 an image was too large or a result could not be
written; 2 a usage error; 255 the run ended early (input ended at the prompt,
or a file or the console refused bytes).
)";
}
