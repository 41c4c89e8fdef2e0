/*
 * Turns the program's arguments into a CommandLine and writes the --help text, both from one table
 * of options. ParseCommandLine first looks for options written with an empty value, then lets
 * CLI11 parse; the table's callbacks check each value and store it in Options, and a refused value
 * leaves the parser as an exception that becomes a one-line usage error. After a clean parse the
 * order is fixed: ApplyEngine fills in what --for implies, Conflict judges the completed options,
 * and FixUp adjusts those that passed. Several steps ask the parser whether an option was written
 * at all, because a stored value alone cannot tell a default from a choice.
 */
#include "app/options.h"

#include "core/atlas/atlas.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <functional>
#include <locale>
#include <sstream>
#include <tuple>

namespace {

// Largest --pad: keeps the result's width arithmetic far from overflow.
constexpr int64_t MAX_PAD = 65535;
// Largest page side and extrusion: far beyond any texture a GPU takes.
constexpr int64_t MAX_PAGE_SIDE = 1 << 20;
constexpr int64_t MAX_EXTRUDE = 65535;
// Largest --merge distance, and the largest grid cell side, offset and gap:
// more than any sheet the tool can read is wide.
constexpr int64_t MAX_MERGE = 65535;
// 2^30 still fits an int32_t, which NumberPair relies on when it narrows its results. A larger
// bound here would need wider fields in Options.
constexpr int64_t MAX_GRID = 1 << 30;
// Most sheets processed at once.
constexpr int64_t MAX_JOBS = 64;
// Fastest animation speed, in frames a second.
constexpr int64_t MAX_FPS = 1000;
// Largest --preview-scale.
constexpr int64_t MAX_PREVIEW_SCALE = 64;

// A whole number from min to max, all of the text and nothing else.
std::optional<int64_t> WholeNumber(const std::string& text, int64_t min, int64_t max)
{
  // Stays 0 when nothing can be read, so the checks below must look at the error and the end
  // position and not at the value alone.
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so comparing end with the end of the
  // text is what refuses "12px". It takes no leading space and no "+", and it reports a number too
  // large for int64_t as an error, so nothing wraps round. With min 1 and max 64, "64" passes
  // while "0", "65" and "" do not.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return std::nullopt;
  return value;
}

// A value an option refuses, named in the message. Not a ValidationError:
// the parser puts the option's name before the message of a check run on
// each value (--format, --alpha-background) once more.
class RefusedValue : public CLI::ParseError {
public:
  // Deriving from ParseError is what lets the catch in ParseCommandLine turn it into a usage
  // error. The message is passed on as it stands, so it has to name the option itself; Refuse sees
  // to that.
  explicit RefusedValue(const std::string& message)
      : CLI::ParseError("RefusedValue", message, CLI::ExitCodes::ValidationError)
  {
  }
};

// Does not return, so a caller may use an optional straight after the check that calls this. For
// --fps 0 the text reads: --fps: takes a whole number from 1 to 1000, not "0".
[[noreturn]] void Refuse(const std::string& name, const std::string& what, const std::string& value)
{
  throw RefusedValue(name + ": takes " + what + ", not \"" + value + "\"");
}

// A value that is one of two words: whether it is the second.
bool SecondWord(const char* name, const std::string& value, const char* first, const char* second)
{
  // Both words are compared before the answer is given, so a misspelt value is refused and is not
  // taken for the first word. For --order, "reading" gives false and "cut" gives true.
  if (value != first && value != second)
    Refuse(name, std::string(first) + " or " + second, value);
  return value == second;
}

// The range check comes before any narrowing: callers cast the result to int32_t, which holds as
// long as the max they pass fits. Only --min-area and --max-pixels hand the full int64_t on.
int64_t Number(const std::string& name, const std::string& value, int64_t min, int64_t max)
{
  const auto n = WholeNumber(value, min, max);
  if (!n)
    Refuse(name, "a whole number from " + std::to_string(min) + " to " + std::to_string(max), value);
  return *n;
}

// "WxH" or "X,Y": two whole numbers from min to max around separator.
std::pair<int32_t, int32_t> NumberPair(const std::string& name, const std::string& value, char separator,
                                       int64_t min, int64_t max = MAX_GRID)
{
  // The first separator splits the text, and a second one ends up in the right half, where
  // WholeNumber refuses it: "16x16x2" gives 16 and "16x2".
  const size_t at = value.find(separator);
  const auto a = WholeNumber(value.substr(0, at), min, max);
  // The npos test has to come first. npos + 1 wraps to 0, so without it "16" would be read twice
  // and pass as 16x16.
  const auto b = at == std::string::npos ? std::nullopt : WholeNumber(value.substr(at + 1), min, max);
  if (!a || !b)
    Refuse(name,
           std::string("two whole numbers from ") + std::to_string(min) + " to " + std::to_string(max) +
               " joined by \"" + separator + "\"",
           value);
  // The casts lose nothing because the callers' max is at most MAX_GRID.
  return {static_cast<int32_t>(*a), static_cast<int32_t>(*b)};
}

// A fraction from 0 to 1, all of the text and nothing else: a decimal
// number, "0.25", ".5", "1", "5e-1" (a "+" only in the exponent).
// Checked by hand and converted in the classic locale, since the page's
// C++ library has no from_chars for floating point.
std::optional<double> Fraction(const std::string& text)
{
  // digits counts those before and after the point together, so ".5" and "1." both pass the test
  // below while "." and "-" do not. Digits of the exponent are not added to it.
  size_t at = 0, digits = 0;
  const auto run = [&] {
    size_t count = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
      ++count;
    return count;
  };
  // A minus is let through here and left to the range check at the end: "-0.5" is refused there,
  // while "-0" compares equal to 0 and is accepted.
  if (!text.empty() && text[0] == '-')
    ++at;
  digits += run();
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits += run();
  }
  if (digits == 0)
    return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
      ++at;
    // An exponent mark needs at least one digit after it, so "5e" and "5e-" are refused.
    if (run() == 0)
      return std::nullopt;
  }
  // Whatever the grammar above did not use up is an error, which refuses "0.5x" and also words
  // such as "nan" before the stream sees them.
  if (at != text.size())
    return std::nullopt;
  std::istringstream in(text);
  // A stream starts with the global locale, where the decimal point may be a comma. The classic
  // one reads "0.25" the same everywhere.
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  // Written as a negated range so that a value that compares false with everything is refused too.
  if (in.fail() || !(value >= 0 && value <= 1))
    return std::nullopt;
  return value;
}

// One option: its names, the value it takes, what it does with an example,
// and how it lands in Options. The parser and --help both read this table.
struct OptionEntry {
  // Option names as CLI11 spells them: short and long joined by a comma, with an optional default
  // in braces that a bare flag stands for. Each entry needs a name starting with "--", since
  // LongName cuts from there. The strings are literals, so the pointers that callbacks keep stay
  // valid.
  const char* names;   // "-b,--background"
  // A leading "[=" marks a value that may be left out and can only follow "=". UsageText and
  // EmptyValueError both test for that prefix.
  const char* value;   // "COLOUR", or "" for a flag
  const char* help;    // lines of the description
  const char* example; // one command line
  // Registers the option with the parser. The callbacks it installs keep a reference to the
  // Options they are given, so that object has to outlive the parse.
  std::function<void(CLI::App&, Options&, const char* names)> declare;
};

// Makes the declare function of a plain on/off option from a pointer to its field in Options. It
// reaches direct members only; flags inside cut, grid or layout are declared with a lambda of
// their own.
auto Flag(bool Options::*field)
{
  return [field](CLI::App& app, Options& o, const char* names) {
    // Turning the override off makes the parser refuse "--json=false": a flag is either written or
    // left out.
    app.add_flag(names, o.*field)->disable_flag_override();
  };
}

// "--out" of "-o,--out", "--alpha-background" of "--alpha-background{0}".
std::string LongName(const char* names)
{
  const std::string all = names;
  const size_t start = all.find("--");
  // When no "," or "{" follows, find_first_of returns npos and substr cuts the overlong count at
  // the end of the text, so "--json" comes back whole. "--alpha-background{0}" stops at the brace.
  return all.substr(start, all.find_first_of(",{", start) - start);
}

// An option that takes a value. An empty one is refused whatever the
// option would make of it: no option has a use for it, and it is most
// often a shell variable left unset.
template <typename Apply>
auto Valued(Apply apply)
{
  return [apply](CLI::App& app, Options& o, const char* names) {
    // With TakeLast a repeated option counts once, with its last value: --fps 5 --fps 12 gives 12.
    // The parser hands every value over as text, so all checking and converting is done by apply.
    app.add_option_function<std::string>(names,
                                         [apply, &o, names](const std::string& v) {
                                           // apply runs before the general test for an empty
                                           // value, so an option with a more exact message of its
                                           // own, such as --out asking for a directory, gets to
                                           // give it. The test after it catches an empty text that
                                           // apply let pass.
                                           apply(o, v);
                                           if (v.empty())
                                             Refuse(LongName(names), "a value", v);
                                         })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  };
}

// NAME=FRAMES of --animation: FRAMES are frame numbers and ranges joined
// by commas ("0-7", "8,9,12-15"), or @X,Y,W,H for a rectangle of the
// sheet; nothing when the text is neither.
std::optional<HandAnimation> ParseHandAnimation(const std::string& text)
{
  // The first "=" ends the name, so a name cannot hold one; a further "=" falls into the frames
  // and fails there as a number.
  const size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0)
    return std::nullopt;
  HandAnimation hand;
  hand.name = text.substr(0, equals);
  // A slash or backslash would turn the name into a path, so neither is taken.
  if (hand.name.find_first_of("/\\") != std::string::npos)
    return std::nullopt;
  std::vector<std::string> pieces;
  const std::string frames = text.substr(equals + 1);
  const bool region = !frames.empty() && frames[0] == '@';
  // Starts past the "@" for a region. Each turn adds one piece, even an empty one, so pieces is
  // never empty and "0-7," yields a last piece "" that WholeNumber refuses below.
  for (size_t start = region ? 1 : 0;;) {
    const size_t comma = frames.find(',', start);
    // At the last piece comma is npos; the count is then far too large and substr cuts it at the
    // end of the text.
    pieces.push_back(frames.substr(start, comma - start));
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  if (region) {
    if (pieces.size() != 4)
      return std::nullopt;
    int64_t v[4];
    for (size_t i = 0; i < 4; ++i) {
      // The first two numbers are a position and may be 0, the last two a size and must be at
      // least 1. The INT32_MAX bound is what makes the casts below lossless.
      const auto n = WholeNumber(pieces[i], i < 2 ? 0 : 1, INT32_MAX);
      if (!n)
        return std::nullopt;
      v[i] = *n;
    }
    hand.region = PixelRect{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                            static_cast<int32_t>(v[3])};
    return hand;
  }
  for (const std::string& piece : pieces) {
    const size_t dash = piece.find('-');
    // A piece without a dash is a range of one: "8" becomes 8, 8. With one, "12-15" becomes 12,
    // 15. The ends are kept in the order written, and "-3" is refused because nothing stands
    // before its dash.
    const auto first = WholeNumber(piece.substr(0, dash), 0, MAX_SPRITES);
    const auto last = dash == std::string::npos ? first : WholeNumber(piece.substr(dash + 1), 0, MAX_SPRITES);
    if (!first || !last)
      return std::nullopt;
    hand.ranges.emplace_back(static_cast<size_t>(*first), static_cast<size_t>(*last));
  }
  return hand;
}

// What --for ENGINE writes: the engine's atlas format, and whether it
// plays animations from it.
struct Engine {
  // The word given to --for, compared exactly, upper and lower case included.
  const char* name;
  // Must be a name that AtlasFormatNamed knows, because FormatsAskedFor silently leaves out any
  // other.
  const char* format;
  bool animations;
};
const Engine ENGINES[] = {
    {"phaser", "json-hash", true}, {"pixi", "json-hash", true},   {"godot", "godot", true},
    {"libgdx", "libgdx", true},    {"starling", "starling", true}, {"css", "css", false},
};

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown name.
// The --for callback uses the null to refuse the value.
const Engine* EngineNamed(const std::string& name)
{
  for (const Engine& engine : ENGINES)
    if (name == engine.name)
      return &engine;
  return nullptr;
}

// The largest texture every current GPU and WebGL take: --for's pages.
constexpr int32_t ENGINE_PAGE_SIDE = 4096;

// --for: the engine's format, and what the engine needs where no option
// given says otherwise.
void ApplyEngine(const CLI::App& app, Options& o)
{
  // Without --for nothing is implied and the options stay as the user gave them.
  if (!o.engine)
    return;
  // The lookup cannot come back null here: the --for callback stores a name only after finding it
  // in the same table.
  const Engine& engine = *EngineNamed(*o.engine);
  // Keeps the same atlas from being asked for twice. json-hash has two spellings, --json and
  // --format json-hash, so both are looked at: --for pixi --json adds nothing, --for pixi alone
  // adds json-hash.
  if (std::find(o.formats.begin(), o.formats.end(), engine.format) == o.formats.end() &&
      !(o.json && std::string(engine.format) == "json-hash"))
    o.formats.push_back(engine.format);
  // The test is whether the option was written, not what it holds: --for phaser --layout strip has
  // to stay a strip although that is also the default.
  if (app.count("--layout") == 0)
    o.layout.kind = LayoutKind::Packed;
  // Either size option switches the engine's page limit off as a whole. With --max-width 512 the
  // width is 512 and no height limit is added.
  if (app.count("--max-size") == 0 && app.count("--max-width") == 0)
    o.layout.maxWidth = o.layout.maxHeight = ENGINE_PAGE_SIDE;
  // When --transparent was written its callback has already set the field, together with the
  // choice between all and outside, so there is nothing to add.
  if (app.count("--transparent") == 0)
    o.transparent = true;
  // Animations by hand take the place of grouped ones, and an explicit --animations none counts as
  // written, so both keep this from acting. css has no animations in the table and is left alone.
  if (engine.animations && app.count("--animations") == 0 && o.handAnimations.empty())
    o.animations = true;
}

// The one list of options. Its order is the order of --help, and each entry's callback is the
// place where that option's value is checked. An option added here reaches the parser, the help
// text and the empty-value check without further work; rules about combinations belong in
// Conflict.
const std::vector<OptionEntry>& OptionTable()
{
  static const std::vector<OptionEntry> table = {
      {"-b,--background", "COLOUR",
       "answer the colour question for every sheet, without asking: R,G,B as\n"
       "at the prompt, #RRGGBB, #RRGGBBAA, \"transparent\", \"auto\" (the most\n"
       "common colour on the sheet's border; when that is fully transparent,\n"
       "every fully transparent pixel too) or \"topleft\" (the top-left pixel)",
       "spritestrip --background auto hero.png",
       Valued([](Options& o, const std::string& v) {
         // The parsed choice is stored, not the text, so later steps such as the --jobs check can
         // look at its rule.
         const auto choice = ParseBackgroundChoice(v);
         if (!choice)
           Refuse("--background", "R,G,B, #RRGGBB, #RRGGBBAA, transparent, auto or topleft", v);
         o.background = *choice;
       })},
      {"--for", "ENGINE",
       "files ready for a game engine: phaser, pixi, godot, libgdx, starling or\n"
       "css. Writes its atlas format and, unless given otherwise, packs pages\n"
       "of at most 4096x4096, makes the background transparent and plays each\n"
       "row as an animation",
       "spritestrip --for phaser --background auto hero.png",
       Valued([](Options& o, const std::string& v) {
         // Only the name is stored at this point. What it implies depends on which other options
         // were written, so that waits for ApplyEngine after the whole line is parsed.
         if (!EngineNamed(v))
           Refuse("--for", "phaser, pixi, godot, libgdx, starling or css", v);
         o.engine = v;
       })},
      {"-o,--out", "DIR",
       "write results into DIR (made if missing) and take relative paths from\n"
       "the current directory",
       "spritestrip --out cut sheets/*.png",
       Valued([](Options& o, const std::string& v) {
         if (v.empty())
           Refuse("--out", "a directory", v);
         o.outDir = v;
       })},
      {"--json", "",
       "also write NAME_result.json, a texture atlas (\"JSON hash\" layout)\n"
       "naming every sprite's frame in the result and its rectangle in the sheet",
       "spritestrip --json --background auto hero.png", Flag(&Options::json)},
      {"--split", "",
       "also write every sprite as NAME_0000.png, NAME_0001.png, ... (its frame\n"
       "name), numbered as --order says",
       "spritestrip --split --out frames hero.png", Flag(&Options::split)},
      {"--order", "reading|cut",
       "how frames are numbered: reading (default: rows of sprites top to\n"
       "bottom, left to right within a row) or cut (the order they were cut\n"
       "out, as the sx: lines come)",
       "spritestrip --order cut --json hero.png",
       Valued([](Options& o, const std::string& v) { o.cutOrder = SecondWord("--order", v, "reading", "cut"); })},
      {"--name", "PATTERN",
       "name frames (and --split files) by PATTERN: {sheet}, {index} (the\n"
       "frame number), {row}, {col} (its place in the row) and {anim} (its\n"
       "row's animation name), numbers zero-padded as {index:02} (default\n"
       "{sheet}_{index:04})",
       "spritestrip --animations rows --name {anim}_{col:02} --json hero.png",
       Valued([](Options& o, const std::string& v) {
         // Parse leaves the reason in error when it returns nothing, and the message below quotes
         // it next to the pattern.
         std::string error;
         o.name = NamePattern::Parse(v, error);
         if (!o.name)
           throw CLI::ValidationError("--name", "\"" + v + "\": " + error);
       })},
      {"--animations", "rows|columns|all|names|none",
       "rows: each row of sprites (each grid row with --grid) is one animation;\n"
       "columns: each column; all: every frame of a sheet in reading order;\n"
       "names: frames named alike but for a trailing number (walk_01, walk_02)\n"
       "are one animation, in the numbers' order; written in every atlas\n"
       "format that carries animations; none (default)",
       "spritestrip --animations rows --format godot walk.png",
       Valued([](Options& o, const std::string& v) {
         using Groups = FrameGrouping;
         // The words that name a grouping. "none" is not among them because it switches animations
         // off and leaves the grouping as it was.
         static const std::pair<const char*, Groups> kinds[] = {
             {"rows", Groups::Rows}, {"columns", Groups::Columns}, {"all", Groups::All}, {"names", Groups::Names}};
         // Set even for an unknown word. That does no harm, since the refusal below ends the parse
         // and the options are not used after a usage error.
         o.animations = v != "none";
         for (const auto& [word, groups] : kinds)
           if (v == word)
             o.animationGroups = groups;
         if (v != "none" && std::none_of(std::begin(kinds), std::end(kinds), [&](const auto& k) { return v == k.first; }))
           Refuse("--animations", "rows, columns, all, names or none", v);
       })},
      {"--animation", "NAME=FRAMES",
       "one animation by hand (repeatable; replaces --animations): FRAMES are\n"
       "frame numbers and ranges, as 0-7 or 8,9,12-15, or @X,Y,W,H for the\n"
       "frames whose boxes lie inside that rectangle of the sheet",
       "spritestrip --animation walk=0-7 --animation attack=8,9,12-15 --json hero.png",
       [](CLI::App& app, Options& o, const char* names) {
         // Takes all the values at once, so that names can be compared across repeated options.
         // The settings after the callback limit each --animation to one argument; otherwise the
         // file names that follow it could be taken as more animations.
         app.add_option_function<std::vector<std::string>>(names, [&o](const std::vector<std::string>& values) {
           for (const std::string& v : values) {
             const auto hand = ParseHandAnimation(v);
             if (!hand)
               Refuse("--animation", "NAME=FRAMES (frame numbers and ranges, or @X,Y,W,H)", v);
             // Compares with the animations already accepted, so the second of two equal names is
             // the one refused and quoted.
             for (const HandAnimation& other : o.handAnimations)
               if (other.name == hand->name)
                 Refuse("--animation", "a name given once", v);
             o.handAnimations.push_back(*hand);
           }
           // Hand-made animations switch writing on by themselves; no --animations is needed.
           o.animations = true;
         })
             ->expected(1)
             ->allow_extra_args(false)
             ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
       }},
      {"--align", "frames|none",
       "frames (default): the frames of each animation cut as groups share one\n"
       "source box, so they play in place; none: each frame keeps its own box",
       "spritestrip --animations rows --align none --json walk.png",
       Valued([](Options& o, const std::string& v) { o.alignAnimations = !SecondWord("--align", v, "frames", "none"); })},
      {"--animation-names", "A,B,...",
       "name the animations in order (default NAME_row0, NAME_row1, ..., or\n"
       "NAME_col0, ... with columns)",
       "spritestrip --animations rows --animation-names walk,run,jump hero.png",
       Valued([](Options& o, const std::string& v) {
         std::vector<std::string> names;
         // Splits at every comma and keeps empty pieces, so "walk,,run" and "walk," reach the
         // check below with an empty name and are refused there instead of shifting the names
         // after it.
         for (size_t start = 0;;) {
           const size_t comma = v.find(',', start);
           names.push_back(v.substr(start, comma - start));
           if (comma == std::string::npos)
             break;
           start = comma + 1;
         }
         for (size_t i = 0; i < names.size(); ++i)
           if (names[i].empty() || names[i].find_first_of("/\\") != std::string::npos ||
               std::count(names.begin(), names.end(), names[i]) > 1)
             Refuse("--animation-names", "names joined by commas, each once, without \"/\" or \"\\\"", v);
         o.animationNames = std::move(names);
       })},
      {"--fps", "N", "animations play at N frames a second (1 to 1000, default 10)",
       "spritestrip --animations rows --fps 12 --format aseprite hero.png",
       Valued([](Options& o, const std::string& v) { o.fps = static_cast<int32_t>(Number("--fps", v, 1, MAX_FPS)); })},
      {"--connect", "4|8", "8: pixels touching at a corner belong to one sprite (default 4: only\nedges connect)",
       "spritestrip --connect 8 font.png",
       Valued([](Options& o, const std::string& v) { o.cut.eightConnected = SecondWord("--connect", v, "4", "8"); })},
      {"--min-area", "N", "drop groups of fewer than N pixels (specks, noise): they are erased\nbut not reported or kept",
       "spritestrip --min-area 4 scan.png",
       Valued([](Options& o, const std::string& v) { o.cut.minArea = Number("--min-area", v, 0, INT64_MAX); })},
      {"--exact", "",
       "each sprite holds only its own group's pixels (the rest of its box is\n"
       "background) and only those are erased, so neighbours reaching into its\n"
       "box come out whole in their own turn",
       "spritestrip --exact --background auto items.png",
       [](CLI::App& app, Options& o, const char* names) {
         // The field lies inside o.cut, where Flag's pointer to a member of Options cannot reach,
         // so the flag is declared here directly.
         app.add_flag(names, o.cut.exact)->disable_flag_override();
       }},
      {"--merge", "N",
       "groups whose boxes have at most N pixels between them, across and down,\n"
       "are one sprite, and so on from box to box: a dotted i, a detached shadow\n"
       "(0 to 65535; 0 joins boxes that touch or overlap)",
       "spritestrip --merge 2 font.png",
       Valued([](Options& o, const std::string& v) {
         o.cut.merge = static_cast<int32_t>(Number("--merge", v, 0, MAX_MERGE));
       })},
      {"--grid", "WxH|auto|frames",
       "cut fixed W x H cells, left to right and top to bottom, instead of\n"
       "groups; cells holding only background are skipped, and cells reaching\n"
       "past the sheet's edge dropped. auto: find each sheet's cell size,\n"
       "offset and gap from its empty lines and groups, and say them on\n"
       "standard error (\"tiles.png\": grid 16x16, offset 1,1, gap 1,1); a\n"
       "sheet no grid explains is cut as groups, and a line says so. frames:\n"
       "one cell for each frame of an animated GIF or WebP (a still image is\n"
       "one cell), each frame showing as long as the file says",
       "spritestrip --grid 320x200 --background 0,0,0 anim.png",
       Valued([](Options& o, const std::string& v) {
         // The two words are told apart from a size first. Both fields are assigned each time, so
         // a size leaves them false.
         o.grid.detect = v == "auto";
         o.grid.frames = v == "frames";
         // The words carry no cell size, so it is cleared to 0, a value that a written size cannot
         // have because NumberPair starts at 1 here.
         if (o.grid.detect || o.grid.frames)
           o.grid.cellWidth = o.grid.cellHeight = 0;
         else
           std::tie(o.grid.cellWidth, o.grid.cellHeight) = NumberPair("--grid", v, 'x', 1);
       })},
      {"--grid-count", "CxR",
       "cut C columns and R rows of cells spread over the sheet (or over what\n"
       "--grid-offset leaves, --grid-gap included) instead of groups; cells of\n"
       "a fractional size take whole pixels: of L pixels in n cells, cell i\n"
       "spans floor(i*L/n) to floor((i+1)*L/n), so the larger ones are spread\n"
       "evenly",
       "spritestrip --grid-count 5x5 --background 0,0,0 explosion.png",
       Valued([](Options& o, const std::string& v) {
         // Counts start at 1, so a positive columns field means --grid-count was given; Conflict
         // uses it as that sign.
         std::tie(o.grid.columns, o.grid.rows) = NumberPair("--grid-count", v, 'x', 1);
       })},
      {"--grid-offset", "X,Y", "where the first --grid or --grid-count cell starts (default 0,0)",
       "spritestrip --grid 16x16 --grid-offset 1,1 tiles.png",
       Valued([](Options& o, const std::string& v) {
         // Here 0 is allowed, unlike for cell sizes: 0,0 is the default offset.
         std::tie(o.grid.offsetX, o.grid.offsetY) = NumberPair("--grid-offset", v, ',', 0);
       })},
      {"--grid-gap", "X,Y", "columns and rows between neighbouring --grid or --grid-count cells\n(default 0,0)",
       "spritestrip --grid 16x16 --grid-gap 1,1 tiles.png",
       Valued([](Options& o, const std::string& v) {
         std::tie(o.grid.gapX, o.grid.gapY) = NumberPair("--grid-gap", v, ',', 0);
       })},
      {"--first-frame", "",
       "read only the first frame of an animated GIF or WebP; without it every\n"
       "frame is read, composited as a viewer shows it, and the frames are laid\n"
       "left to right as one sheet, with a line on standard error saying how\n"
       "many",
       "spritestrip --first-frame --background auto walk.gif", Flag(&Options::firstFrame)},
      {"--keep-empty", "", "keep --grid or --grid-count cells that hold only background",
       "spritestrip --grid 32x32 --keep-empty walk.png",
       [](CLI::App& app, Options& o, const char* names) {
         app.add_flag(names, o.grid.keepEmpty)->disable_flag_override();
       }},
      {"--from-atlas", "FILE",
       "cut the frames an atlas names, under their names, instead of groups:\n"
       "JSON hash or array (Aseprite's too), Starling XML or libGDX .atlas; of\n"
       "an atlas of several pages, each sheet takes the page naming its file",
       "spritestrip --from-atlas hero.xml --format libgdx hero.png",
       Valued([](Options& o, const std::string& v) {
         if (v.empty())
           Refuse("--from-atlas", "an atlas file", v);
         o.fromAtlas = v;
       })},
      {"--atlas", "NAME",
       "one atlas of every input's frames: NAME.png (further pages NAME_1.png,\n"
       "...) and NAME with each atlas format's ending, instead of a result per\n"
       "sheet; a folder given stands for every image below it, its frames\n"
       "named by their path below the folder",
       "spritestrip --atlas hero --layout packed --json --out o walk.png run.png",
       Valued([](Options& o, const std::string& v) {
         // The name becomes the stem of the files written, so anything that would lead to a folder
         // is refused, "." and ".." included.
         if (v.empty() || v.find_first_of("/\\") != std::string::npos || v == "." || v == "..")
           Refuse("--atlas", "a file name without a folder", v);
         o.atlas = v;
       })},
      {"--whole", "",
       "with --atlas: take each input whole as one frame instead of cutting it,\n"
       "named after the file (narrowed to its content with --trim, its size\n"
       "kept as the frame's source size)",
       "spritestrip --atlas icons --whole --trim --json --out o icons",
       Flag(&Options::whole)},
      {"--trim", "",
       "narrow each --grid, --grid-count, --from-atlas or --whole frame to\nits content; the atlas "
       "keeps the cell or the frame's source box as its source",
       "spritestrip --grid 32x32 --trim --json walk.png",
       [](CLI::App& app, Options& o, const char* names) {
         app.add_flag(names, o.grid.trim)->disable_flag_override();
       }},
      {"--tolerance", "N",
       "a pixel whose every channel differs from the background colour by at\n"
       "most N (0 to 255) counts as background: JPEG or dithered backgrounds",
       "spritestrip --tolerance 12 --background 255,255,255 photo.jpg",
       Valued([](Options& o, const std::string& v) {
         o.cut.tolerance = static_cast<int32_t>(Number("--tolerance", v, 0, 255));
       })},
      {"--alpha-background{0}", "[=T]",
       "every pixel whose alpha is at most T (default 0: fully transparent)\n"
       "counts as background, whatever its colour channels",
       "spritestrip --alpha-background=8 --background transparent a.png",
       [](CLI::App& app, Options& o, const char* names) {
         // A flag whose value can only follow "=": "--alpha-background a.png"
         // leaves the file alone.
         app.add_flag(names)->each([&o](const std::string& v) {
           // A bare --alpha-background arrives here as "0", the default in braces in its name;
           // --alpha-background=8 arrives as "8". Both go through the same range check.
           o.cut.alphaThreshold = static_cast<int32_t>(Number("--alpha-background", v, 0, 255));
         });
       }},
      {"--pad", "N",
       "N background columns between neighbouring sprites instead of 1\n"
       "(0 to 65535); in rows and packed layouts, across and down",
       "spritestrip --pad 4 sheet.png",
       Valued([](Options& o, const std::string& v) { o.pad = static_cast<int32_t>(Number("--pad", v, 0, MAX_PAD)); })},
      {"--max-pixels", "N",
       "refuse a sheet of more than N pixels (before it is decoded), one whose\n"
       "result would hold more (pages with --pad, --extrude and --pot\n"
       "included), or whose sprites' boxes would add up to more, or that gives\n"
       "more than N sprites, --grid cells, pages, or --merge groups at once (1 to\n"
       "268435456, the default; at most 4194304 sprites or groups, 65536 pages)",
       "spritestrip --max-pixels 16777216 untrusted/*.png",
       Valued([](Options& o, const std::string& v) {
         o.cut.limits = ResultLimits::AtMost(Number("--max-pixels", v, 1, MAX_IMAGE_PIXELS));
       })},
      {"--layout", "KIND",
       "strip (default: one row, tallest first), rows (shelves, tallest first,\n"
       "a new row at the width limit) or packed (the tightest of a skyline and\n"
       "a free-rectangle packer over many widths and orders; without a width\n"
       "limit it picks a near-square width)",
       "spritestrip --layout packed --background auto hero.png",
       Valued([](Options& o, const std::string& v) {
         // The words and the list in the message both come from the layout code, so they cannot
         // drift apart from the kinds it knows.
         const auto kind = LayoutKindNamed(v);
         if (!kind)
           Refuse("--layout", LayoutNames(), v);
         o.layout.kind = *kind;
       })},
      {"--max-width", "N", "no page wider than N pixels; sprites that do not fit go on further\npages",
       "spritestrip --layout rows --max-width 512 hero.png",
       Valued([](Options& o, const std::string& v) {
         o.layout.maxWidth = static_cast<int32_t>(Number("--max-width", v, 1, MAX_PAGE_SIDE));
       })},
      {"--max-size", "WxH",
       "pages of at most W x H pixels: NAME_result.png, then NAME_result_1.png\n"
       "... each with its own atlas; a sprite larger than a page is an error",
       "spritestrip --layout packed --max-size 1024x1024 big.png",
       Valued([](Options& o, const std::string& v) {
         // Sets both limits, where --max-width sets the width alone. Each side runs from 1 to
         // MAX_PAGE_SIDE, not to the larger bound of the grid options.
         std::tie(o.layout.maxWidth, o.layout.maxHeight) = NumberPair("--max-size", v, 'x', 1, MAX_PAGE_SIDE);
       })},
      {"--pot", "", "every page side a power of two", "spritestrip --layout packed --pot hero.png",
       [](CLI::App& app, Options& o, const char* names) {
         app.add_flag(names, o.layout.pot)->disable_flag_override();
       }},
      {"--rotate", "",
       "in the packed layout, turn a sprite a quarter where that packs tighter;\n"
       "the atlas says so (json-hash, json-array, aseprite and starling: stored\n"
       "turned clockwise; libgdx: counter-clockwise). Needs --layout packed and\n"
       "an atlas format; refused with godot and css, which cannot say it",
       "spritestrip --layout packed --rotate --json hero.png",
       [](CLI::App& app, Options& o, const char* names) {
         app.add_flag(names, o.layout.rotate)->disable_flag_override();
       }},
      {"--extrude", "N",
       "repeat each sprite's edge pixels N times around it (against bleeding\n"
       "when textures are filtered); frames still name the sprite alone",
       "spritestrip --layout packed --pad 2 --extrude 1 hero.png",
       Valued([](Options& o, const std::string& v) {
         o.layout.extrude = static_cast<int32_t>(Number("--extrude", v, 0, MAX_EXTRUDE));
       })},
      {"--format", "F",
       "also write the atlas as F (may be repeated): json-hash (as --json),\n"
       "json-array, aseprite, godot, libgdx, starling or css",
       "spritestrip --format godot --format libgdx hero.png",
       [](CLI::App& app, Options& o, const char* names) {
         app.add_option(names)
             ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
             ->each([&o](const std::string& v) {
               // Checked against the format table as each value comes in, so what lands in
               // o.formats has an entry there. TakeAll above keeps every repeated --format.
               if (!AtlasFormatNamed(v))
                 Refuse("--format", "json-hash, json-array, aseprite, godot, libgdx, starling or css", v);
               o.formats.push_back(v);
             });
       }},
      {"--filter", "nearest|linear",
       "the texture filter the libGDX atlas names for the page (default\n"
       "nearest: crisp pixels; linear: smooth when scaled)",
       "spritestrip --format libgdx --filter linear hero.png",
       Valued([](Options& o, const std::string& v) {
         // Both words are tested first, because the choice below would take any other text for
         // nearest.
         if (v != "nearest" && v != "linear")
           Refuse("--filter", "nearest or linear", v);
         o.filter = v == "linear" ? TextureFilter::Linear : TextureFilter::Nearest;
       })},
      {"--dedupe", "",
       "store sprites of identical pixels (and size) once: every frame is still\n"
       "in the atlas, frames of one picture sharing its rectangle; a note on\n"
       "standard error (with --progress, or on a terminal) says how many",
       "spritestrip --grid 16x16 --keep-empty --dedupe --json font.png", Flag(&Options::dedupe)},
      {"--bleed", "",
       "give every fully transparent pixel of the sprites the colour of the\n"
       "nearest pixel of its own sprite that is not (alpha stays 0), so linear\n"
       "filtering pulls in no other colour; nearest by distance between pixel\n"
       "centres, the topmost then leftmost on ties; --extrude repeats the\n"
       "bled edges, and on a transparent background the rest of the padding\n"
       "takes the nearest sprite pixel's colour too (not with --premultiply)",
       "spritestrip --transparent --bleed --extrude 1 --pad 2 hero.png", Flag(&Options::bleed)},
      {"--premultiply", "",
       "multiply the results' colours by alpha, rounded ((c*a+127)/255), after\n"
       "--bleed; JSON atlases say \"premultipliedAlpha\": true in meta, libGDX's\n"
       "says pma: true",
       "spritestrip --transparent --premultiply --format libgdx hero.png", Flag(&Options::premultiply)},
      {"--pivot", "X,Y",
       "every frame's pivot as fractions (each 0 to 1) of its source size (its\n"
       "cell when trimmed) from the top-left corner (0.5,1: the middle of the\n"
       "bottom edge): pivot in the JSON and Aseprite atlases, pivotX and\n"
       "pivotY in pixels in Starling's, and in Godot's a margin that puts it\n"
       "in the frame's middle (to half a pixel), where a centred\n"
       "AnimatedSprite2D places its position",
       "spritestrip --pivot 0.5,1 --format starling hero.png",
       Valued([](Options& o, const std::string& v) {
         const size_t comma = v.find(',');
         const auto x = Fraction(v.substr(0, comma));
         // The same guard as in NumberPair: without a comma, comma + 1 wraps to 0 and "0.5" would
         // pass as 0.5,0.5.
         const auto y = comma == std::string::npos ? std::nullopt : Fraction(v.substr(comma + 1));
         if (!x || !y)
           Refuse("--pivot", "two numbers from 0 to 1 joined by \",\"", v);
         o.pivot = FramePivot{*x, *y};
       })},
      {"--png", "rgba|palette|auto",
       "the PNG colour type of results and --split files: rgba (default);\n"
       "auto: a palette (with tRNS for translucent colours) for each image of\n"
       "at most 256 colours, RGBA for the others; palette: always a palette,\n"
       "and a sheet whose sprites and background have more than 256 colours\n"
       "is refused. The pixels are the same in every case",
       "spritestrip --png auto --background auto tiles.png",
       Valued([](Options& o, const std::string& v) {
         if (v == "rgba")
           o.pngColours = Options::PngColours::Rgba;
         else if (v == "palette")
           o.pngColours = Options::PngColours::Palette;
         else if (v == "auto")
           o.pngColours = Options::PngColours::Auto;
         else
           Refuse("--png", "rgba, palette or auto", v);
         // True for palette and for auto: the writer may use a palette in both. Which of them was
         // asked for, and so whether too many colours are an error, stays in pngColours.
         o.png.palette = o.pngColours != Options::PngColours::Rgba;
       })},
      {"--preview", "", "also write NAME_preview.png: the sheet with every cut box outlined and\nnumbered",
       "spritestrip --preview --background auto hero.png", Flag(&Options::preview)},
      {"--transparent{all}", "[=WHERE]",
       "make the results' background pixels (as the cut counts them, with\n"
       "--tolerance and --alpha-background) fully transparent: all of them\n"
       "(all, the default), or only those connected to a frame's edge\n"
       "(outside), so background-coloured parts inside sprites stay",
       "spritestrip --grid 32x32 --transparent=outside --background 255,255,255 cards.png",
       [](CLI::App& app, Options& o, const char* names) {
         // The {all} in the option's name makes a bare --transparent arrive as "all", so the
         // callback sees a word in either case.
         app.add_flag(names)->each([&o](const std::string& v) {
           if (v != "all" && v != "outside")
             Refuse("--transparent", "all or outside", v);
           // Both forms switch transparency on; the second field only narrows which pixels it
           // reaches.
           o.transparent = true;
           o.transparentOutside = v == "outside";
         });
       }},
      {"--preview-scale", "N",
       "draw the --preview N times the sheet's size (1 to 64; default: large\n"
       "enough that the smallest box is 8 pixels, at most 8 times), less when\n"
       "it would pass the pixel limit",
       "spritestrip --preview --preview-scale 4 --background auto hero.png",
       Valued([](Options& o, const std::string& v) {
         // A given value is at least 1.
         o.previewScale = static_cast<int32_t>(Number("--preview-scale", v, 1, MAX_PREVIEW_SCALE));
       })},
      {"--compression", "fast|default|best",
       "fast: quick to write, larger files (for iterating while drawing);\n"
       "default: the smallest zlib's best level gives; best: tries every row\n"
       "filter and keeps the smallest file (slower); a sheet whose images\n"
       "hold millions of pixels that are slow to compress (such as noise)\n"
       "steps down to quicker settings",
       "spritestrip --compression fast --background auto hero.png",
       Valued([](Options& o, const std::string& v) {
         if (v == "fast")
           o.png.compression = PngCompression::FAST;
         else if (v == "default")
           o.png.compression = PngCompression::DEFAULT;
         else if (v == "best")
           o.png.compression = PngCompression::BEST;
         else
           Refuse("--compression", "fast, default or best", v);
       })},
      {"--threads", "N", "compress each result on at most N threads (default: every core)",
       "spritestrip --threads 1 --background auto hero.png",
       Valued([](Options& o, const std::string& v) {
         o.png.threads = static_cast<int32_t>(Number("--threads", v, 1, 1024));
       })},
      {"-j,--jobs", "N",
       "process N sheets at once (1 to 64, default 1; more than one needs\n"
       "--background); lines, numbers and files are as with one",
       "spritestrip --jobs 4 --background auto sheets/*.png",
       Valued([](Options& o, const std::string& v) { o.jobs = static_cast<int32_t>(Number("--jobs", v, 1, MAX_JOBS)); })},
      {"--progress", "", "show progress on standard error even when it is not a terminal",
       "spritestrip --progress --background auto big.png 2>progress.log",
       [](CLI::App& app, Options& o, const char* names) {
         // Progress has more than two states, so this flag sets a value through a callback where
         // the on/off options bind a bool.
         app.add_flag_callback(names, [&o] { o.progress = Options::Progress::Always; })->disable_flag_override();
       }},
      {"-q,--quiet", "",
       "no progress, no notes (the colour auto or topleft found, wide results,\n"
       "the files written) and no lines about readable files that are not images",
       "spritestrip --quiet --background auto sheets/*",
       [](CLI::App& app, Options& o, const char* names) {
         app.add_flag_callback(names, [&o] {
              // Quiet covers two separate settings: the notes, and the progress display, which
              // would otherwise depend on its own state.
              o.quiet = true;
              o.progress = Options::Progress::Never;
            })->disable_flag_override();
       }},
  };
  return table;
}

// Names as --help shows them: "-b, --background", "--alpha-background".
std::string ShownNames(const char* names)
{
  std::string shown = names;
  // Cuts the default in braces, which is CLI11's notation and means nothing to a reader. Without a
  // brace, find gives npos and the text stays whole.
  shown = shown.substr(0, shown.find('{'));
  // The search goes on two characters later, past the comma and the space just put in.
  for (size_t comma = shown.find(','); comma != std::string::npos; comma = shown.find(',', comma + 2))
    shown.insert(comma + 1, " ");
  return shown;
}

// The formats asked for in the order they were (--json first), each as
// its entry of the format table.
std::vector<const AtlasFormat*> FormatsAskedFor(const Options& o)
{
  // Conflict and FixUp both work from this list, so --json and --format json-hash are judged
  // alike.
  std::vector<const AtlasFormat*> formats;
  if (o.json)
    formats.push_back(AtlasFormatNamed("json-hash"));
  // A name without an entry is skipped, which keeps null pointers out of the list; the callers
  // read through each pointer unchecked.
  for (const std::string& name : o.formats)
    if (const AtlasFormat* f = AtlasFormatNamed(name))
      formats.push_back(f);
  return formats;
}

// Options that make no sense together; empty when there are none. A grid
// cuts cells and --from-atlas given rectangles, not groups, so nothing that
// shapes groups goes with either, and the grid's own options need a grid.
std::string Conflict(const CLI::App& app, const Options& o)
{
  // Returns the message of the first rule broken, so the order decides which one the user reads.
  // Where merely writing an option is the mistake, app.count is asked; where the effect matters,
  // the field is read, which then includes what ApplyEngine filled in. The parser throws for a
  // name it does not know, so an option renamed in the table has to be renamed in these checks
  // too.
  const bool grid = HasGrid(o.grid);
  // Tested before the messages below pick one name for the grid, since they name --grid-count
  // whenever columns is set.
  if (o.grid.columns > 0 && app.count("--grid") > 0)
    return "--grid-count does not go with --grid";
  if (grid && o.fromAtlas)
    return std::string(o.grid.columns > 0 ? "--grid-count" : "--grid") +
           " and --from-atlas are two ways to cut: give one";
  // The opening of the messages below. It is used only when a grid or an atlas is in play, so the
  // first case can safely take "no grid" to mean --from-atlas.
  const std::string mode = !grid           ? "--from-atlas cuts the atlas's frames"
                           : o.grid.columns > 0 ? "--grid-count cuts cells"
                                                : "--grid cuts cells";
  for (const char* name : {"--exact", "--merge", "--min-area"})
    if ((grid || o.fromAtlas) && app.count(name) > 0)
      return mode + ", not groups: it does not go with " + name;
  // Looks at the value and not at whether it was written: --connect 4 says what holds anyway and
  // passes.
  if ((grid || o.fromAtlas) && o.cut.eightConnected)
    return mode + ", not groups: it does not go with --connect 8";
  // For a detected grid these two are results, so values given by hand would compete with what is
  // found. --keep-empty is not on the list and may go with --grid auto.
  for (const char* name : {"--grid-offset", "--grid-gap"})
    if (o.grid.detect && app.count(name) > 0)
      return std::string("--grid auto finds the offset and gap itself: it does not go with ") + name;
  for (const char* name : {"--grid-offset", "--grid-gap"})
    if (o.grid.frames && app.count(name) > 0)
      return std::string("--grid frames cuts the frames as they lie, one beside the next: it does not go with ") +
             name;
  // Runs after the checks for auto and frames, so those give their more exact reason first.
  for (const char* name : {"--grid-offset", "--grid-gap", "--keep-empty"})
    if (!grid && app.count(name) > 0)
      return std::string(name) + " needs --grid or --grid-count";
  // Whole files are not cut, so everything that shapes a cut is refused, in the same way as for a
  // grid above.
  if (o.whole) {
    if (!o.atlas)
      return "--whole needs --atlas";
    if (grid || o.fromAtlas)
      return std::string("--whole takes every file whole: it does not go with ") +
             (o.fromAtlas ? "--from-atlas" : o.grid.columns > 0 ? "--grid-count" : "--grid");
    for (const char* name : {"--exact", "--merge", "--min-area"})
      if (app.count(name) > 0)
        return std::string("--whole takes every file whole: it does not go with ") + name;
    if (o.cut.eightConnected)
      return "--whole takes every file whole: it does not go with --connect 8";
  }
  if (o.atlas && o.preview)
    return "--preview shows one sheet: it does not go with --atlas";
  // Trimming narrows a given box to its content, so one of the options that gives boxes has to be
  // there.
  if (!grid && !o.fromAtlas && !o.whole && app.count("--trim") > 0)
    return "--trim needs --grid, --grid-count, --from-atlas or --whole";
  // What the formats asked for can say follows from the format table.
  const std::vector<const AtlasFormat*> formats = FormatsAskedFor(o);
  // A run can only name neighbouring frame numbers. Reading order numbers the sprites of a row one
  // after another, while the order of cutting may mix rows, so a row would not be one run.
  for (const AtlasFormat* f : formats)
    if (f->animationsAsRuns && o.animations && o.cutOrder)
      return std::string("--format ") + f->name +
             " tags animations as runs of frames: with --animations rows it needs --order reading";
  // ApplyEngine has run by now: --for phaser --rotate passes the layout test without --layout
  // packed being written, because the engine has set it.
  if (o.layout.rotate) {
    if (o.layout.kind != LayoutKind::Packed)
      return "--rotate turns sprites in the packed layout: it needs --layout packed";
    // Each keeps one format that turns that way. Null means none was asked for, which the two
    // checks after the loop depend on.
    const AtlasFormat* clockwise = nullptr;
    const AtlasFormat* counterClockwise = nullptr;
    // A format that cannot record a turn ends the check at once: its atlas would name rectangles
    // whose sprites lie on their side without saying so.
    for (const AtlasFormat* f : formats) {
      if (f->turn == AtlasFormat::Turn::No)
        return std::string("--format ") + f->name + " cannot say a sprite is turned: it does not go with --rotate";
      (f->turn == AtlasFormat::Turn::CounterClockwise ? counterClockwise : clockwise) = f;
    }
    if (!clockwise && !counterClockwise)
      return "--rotate needs an atlas to say which sprites are turned: --json or --format";
    // The sprites of a page are turned one way only, so formats that expect different directions
    // cannot describe the same image.
    if (clockwise && counterClockwise)
      return std::string("--format ") + counterClockwise->name +
             " stores turned sprites counter-clockwise, the other formats clockwise: with --rotate write " +
             counterClockwise->name + " in a run of its own";
  }
  // The names need something to name: grouped animations, or a {anim} in the --name pattern.
  // --animation-names walk,run alone is refused, with --animations rows or --name {anim}_{col} it
  // passes. The message depends on whether hand-made animations, which bring their own names, are
  // the reason.
  if (app.count("--animation-names") > 0 && (!o.animations || !o.handAnimations.empty()) &&
      !(o.name && o.name->UsesAnim()))
    return o.handAnimations.empty()
               ? "--animation-names names the animations of --animations (or {anim} in --name): give one"
               : "--animation gives its animation a name: it does not go with --animation-names";
  if (app.count("--animation-names") > 0 && o.animationGroups == FrameGrouping::Names &&
      o.animations)
    return "--animations names takes the animations' names from the frames': it does not go with --animation-names";
  if (!o.preview && app.count("--preview-scale") > 0)
    return "--preview-scale needs --preview";
  // Ask means no background was given, so each sheet would put its question on the console.
  // Several sheets at once would ask in no fixed order.
  if (o.jobs > 1 && o.background.rule == BackgroundChoice::Rule::Ask)
    return "--jobs above 1 needs --background: the colour answers are read in order";
  // The empty text is the sign for no conflict; ParseCommandLine goes on only when it gets it.
  return "";
}

// What options imply for each other once they are known to go together.
void FixUp(Options& o)
{
  // Split files named by an atlas's frames may meet across sheets, which
  // sheets side by side must never do: they are taken one at a time.
  if (o.fromAtlas && o.split)
    o.jobs = 1;
  // One direction is set for the whole run. With --rotate that is enough, since Conflict has
  // refused formats of both directions together.
  for (const AtlasFormat* f : FormatsAskedFor(o))
    if (f->turn == AtlasFormat::Turn::CounterClockwise)
      o.turn = QuarterTurn::CounterClockwise;
}

// The options whose value can only follow "=", and what their values look
// like: the parser takes "--alpha-background 8" as the flag and a file "8".
struct OptionalValue {
  // Written exactly as on the command line: ValueLikeFiles compares whole arguments with it.
  const char* name;
  bool (*looksLikeValue)(const std::string&);
};
// The number test is wider than the option's own 0 to 255, so that a 300 after --alpha-background
// is still recognised as meant for it.
const OptionalValue OPTIONAL_VALUES[] = {
    {"--alpha-background", [](const std::string& v) { return WholeNumber(v, 0, INT64_MAX).has_value(); }},
    {"--transparent", [](const std::string& v) { return v == "all" || v == "outside"; }},
};

// The arguments that follow such an option and look like its value.
std::map<std::string, std::string> ValueLikeFiles(const std::vector<std::string>& args)
{
  // Maps the argument to the option before it: for --alpha-background 8 hero.png the result is "8"
  // to "--alpha-background", and hero.png is left out. If one text follows two options, emplace
  // keeps the first.
  std::map<std::string, std::string> found;
  // Starts after the program's name and stops at "--", behind which everything is a file. The i +
  // 1 bound keeps the look at the next argument inside the list.
  for (size_t i = 1; i + 1 < args.size() && args[i] != "--"; ++i)
    for (const OptionalValue& option : OPTIONAL_VALUES)
      if (args[i] == option.name && option.looksLikeValue(args[i + 1]))
        found.emplace(args[i + 1], option.name);
  return found;
}

// The parser gives "--out=" no value at all and takes the next argument
// as one instead, so an option written with nothing after its "=" is
// refused before it parses: the line names the option and what it takes.
std::string EmptyValueError(const std::vector<std::string>& args)
{
  // Begins at 1 for the program's name. Arguments after "--" are files and may end in "=".
  for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    const std::string& arg = args[i];
    // The first "=" has to be the last character: "--out=" is caught, while "--name=a=" has a
    // value and passes. Short options are not looked at.
    if (arg.rfind("--", 0) != 0 || arg.find('=') != arg.size() - 1)
      continue;
    const std::string name = arg.substr(0, arg.size() - 1);
    for (const OptionEntry& entry : OptionTable()) {
      if (LongName(entry.names) != name)
        continue;
      // Removes the brackets of an optional value for the message: "[=T]" has 4 characters, so one
      // is taken from position 2, giving "T"; "[=WHERE]" gives "WHERE".
      std::string takes = entry.value;
      if (takes.rfind("[=", 0) == 0)
        takes = takes.substr(2, takes.size() - 3);
      return name + ": takes " + (takes.empty() ? "no value" : takes) + ", not \"\"";
    }
  }
  // An unknown name also ends here with no error, so the parser gets to report it in its own
  // words.
  return {};
}

// CLI11 can put line breaks in a message, while an error is reported as a single line behind the
// program's name.
std::string OneLine(std::string text)
{
  for (char& c : text)
    if (c == '\n')
      c = ' ';
  return text;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
  // The callbacks hold references into line.options, so line is declared before the parser and
  // outlives it.
  CommandLine line;
  CLI::App app;
  app.set_help_flag("-h,--help");
  bool version = false;
  app.add_flag("--version", version)->disable_flag_override();
  for (const OptionEntry& entry : OptionTable())
    entry.declare(app, line.options, entry.names);
  // Positional: arguments that belong to no option collect here, wherever they stand. An empty
  // list is not refused in this function.
  app.add_option("files", line.files);

  // Works on the raw arguments and has to run before the parse, where "--out=" would already have
  // swallowed the argument after it.
  line.error = EmptyValueError(args);
  if (!line.error.empty()) {
    line.action = CommandLine::Action::UsageError;
    return line;
  }
  // The parser takes the arguments last first, without the program's name.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // After reversing, the program's name is the last element. The test covers an empty argument
  // list, on which pop_back is not allowed.
  if (!reversed.empty())
    reversed.pop_back();
  // Both the parser's errors and the refusals of the table's callbacks come out of this call as
  // exceptions.
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    line.action = CommandLine::Action::Help;
    return line;
  } catch (const CLI::ParseError& error) {
    line.action = CommandLine::Action::UsageError;
    line.error = OneLine(error.what());
    // The opening words CLI11 uses for arguments it did not expect, in the singular and the plural
    // alike. For those a pointer to --help is of more use than the bare message.
    if (line.error.rfind("The following argument", 0) == 0)
      line.error += " (see --help)";
    return line;
  }
  // Answered before Conflict, so --version works next to options that do not go together. A value
  // that was refused has already ended the parse above.
  if (version) {
    line.action = CommandLine::Action::Version;
    return line;
  }
  // Has to come before Conflict, so that the formats, layout and animations an engine brings are
  // checked like written ones: --for css --rotate is refused because css has joined the formats by
  // then.
  ApplyEngine(app, line.options);
  line.error = Conflict(app, line.options);
  if (!line.error.empty()) {
    line.action = CommandLine::Action::UsageError;
    return line;
  }
  // Only for options that passed, since it relies on Conflict having refused mixed turning
  // directions.
  FixUp(line.options);
  // Taken from the original arguments, because the parsed result no longer shows which option a
  // file name stood behind.
  line.options.valueLikeFiles = ValueLikeFiles(args);
  return line;
}


std::string UsageText()
{
  // The fixed opening of the text. The options follow from the table, so a new entry shows up
  // without a change here.
  std::string text = R"(Usage: spritestrip [OPTION]... FILE...
Cuts every sprite out of each sprite sheet FILE (PNG, JPEG, TGA, BMP, GIF or
WebP) and writes them side by side, tallest first, as NAME_result.png.

Without options the tool asks for each sheet's background colour on the
console (an empty answer means 255,0,255), takes relative paths in the
program's directory and writes its results there.

Options (anywhere among the files; "--" ends them):
)";
  for (const OptionEntry& entry : OptionTable()) {
    std::string head = "  " + ShownNames(entry.names);
    // A value that follows "=" is joined without a space: "--transparent[=WHERE]" but "--out DIR".
    // An empty value marks a plain flag and adds nothing.
    if (*entry.value)
      head += (entry.value[0] == '[' ? "" : " ") + std::string(entry.value);
    text += head + "\n";
    std::string help = entry.help;
    // Indents the help line by line. The last line has no newline, so end is held to the size of
    // the text; start then becomes one more than that and the loop ends.
    for (size_t start = 0; start < help.size();) {
      const size_t end = std::min(help.find('\n', start), help.size());
      text += "      " + help.substr(start, end - start) + "\n";
      start = end + 1;
    }
    text += "        " + std::string(entry.example) + "\n";
  }
  // These two options are declared in ParseCommandLine and not in the table, so their help is kept
  // here by hand and has to be changed along with them.
  text += R"(  -h, --help
      show this text
  --version
      show the version, and the libraries' versions on a second line

Exit status: 0 done; 1 a file could not be read, an image was too large or
a result could not be written; 2 a usage error; 255 the run ended early
(input ended at the prompt, or a file or the console refused bytes).
)";
  return text;
}
