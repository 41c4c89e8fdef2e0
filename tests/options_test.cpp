/*
 * Hands argument lists to ParseCommandLine and checks what comes back: the action, the file list,
 * the options and, for a refused line, the error text. Tests of accepted lines check the action
 * first in most places, because the options mean something only after a Run. Tests of refused
 * lines are tables of argument lists run through one loop, and some compare the whole message.
 * Each parse starts from its own list, so no test depends on another or on the order they run in.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace {

using Rule = BackgroundChoice::Rule;

// Puts a program name in front of the words, as in argv. The parser passes over that first
// element: it turns up in none of the expected file lists. The tables further down hold their
// words in vectors, which cannot become an initializer_list, so their loops build the same shape
// by hand.
std::vector<std::string> Args(std::initializer_list<const char*> words)
{
  std::vector<std::string> args{"spritestrip"};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

TEST(CommandLine, OptionsAnywhereAmongTheFiles)
{
  // Mixes both spellings of a value, "--out=cut" and "--pad 2". The bare --alpha-background stands
  // right before b.png on purpose: its value is optional and is taken only after "=", so b.png
  // must stay a file.
  const auto line = ParseCommandLine(
      Args({"--background", "0,0,0", "--out=cut", "a.png", "--json", "--split", "--connect", "8", "--min-area=3",
            "--alpha-background", "b.png", "--pad", "2", "--transparent", "--tolerance", "12", "c.png"}));
  ASSERT_EQ(line.action, CommandLine::Action::Run);
  EXPECT_EQ(line.files, (std::vector<std::string>{"a.png", "b.png", "c.png"}));
  const Options& o = line.options;
  EXPECT_EQ(o.background.rule, Rule::Colour);
  // A colour is packed as alpha, red, green, blue from the top byte down. R,G,B has no alpha part
  // and gets 0xFF, so black is 0xFF000000 and differs from the transparent 0x00000000.
  EXPECT_EQ(o.background.colour, 0xFF000000u);
  EXPECT_EQ(o.outDir, "cut");
  EXPECT_TRUE(o.json && o.split && o.transparent && o.cut.eightConnected);
  // The bare option means a threshold of 0, which is not the same as leaving the option out; that
  // gives -1.
  EXPECT_EQ(o.cut.alphaThreshold, 0);
  EXPECT_EQ(o.cut.minArea, 3);
  EXPECT_EQ(o.cut.tolerance, 12);
  EXPECT_EQ(o.pad, 2);
}

TEST(CommandLine, DefaultsShortFormsAndTheEndOfOptions)
{
  const auto plain = ParseCommandLine(Args({"a.png"}));
  EXPECT_EQ(plain.action, CommandLine::Action::Run);
  EXPECT_EQ(plain.files, std::vector<std::string>{"a.png"});
  EXPECT_EQ(plain.options.background.rule, Rule::Ask);
  EXPECT_FALSE(plain.options.outDir);
  EXPECT_EQ(plain.options.pad, 1);
  EXPECT_EQ(plain.options.cut.alphaThreshold, -1);
  EXPECT_EQ(plain.options.progress, Options::Progress::WhenTerminal);

  // After "--" every word is a file, even one spelled like an option. Without it, --help would
  // change the action and -b would ask for a value.
  const auto ended = ParseCommandLine(Args({"--json", "--", "--help", "-b"}));
  EXPECT_EQ(ended.action, CommandLine::Action::Run);
  EXPECT_EQ(ended.files, (std::vector<std::string>{"--help", "-b"}));

  // Besides setting quiet, -q moves progress from its default WhenTerminal to Never.
  const auto shortForms = ParseCommandLine(Args({"-b", "auto", "-o", "cut", "-", "-q"}));
  EXPECT_EQ(shortForms.options.background.rule, Rule::Border);
  EXPECT_EQ(shortForms.options.outDir, "cut");
  EXPECT_EQ(shortForms.files, std::vector<std::string>{"-"}); // "-" alone is a file name
  EXPECT_TRUE(shortForms.options.quiet);
  EXPECT_EQ(shortForms.options.progress, Options::Progress::Never);

  EXPECT_EQ(ParseCommandLine(Args({"--alpha-background=40", "x"})).options.cut.alphaThreshold, 40);
  // A repeated option keeps its last value: 4,5,6 becomes 0xFF040506 and nothing of 1,2,3 remains.
  EXPECT_EQ(ParseCommandLine(Args({"-b", "1,2,3", "--background", "4,5,6"})).options.background.colour, 0xFF040506u);
  EXPECT_EQ(ParseCommandLine(Args({"--progress"})).options.progress, Options::Progress::Always);
  EXPECT_EQ(ParseCommandLine(Args({"x", "--help"})).action, CommandLine::Action::Help);
  EXPECT_EQ(ParseCommandLine(Args({"-h"})).action, CommandLine::Action::Help);
  EXPECT_EQ(ParseCommandLine(Args({"--version"})).action, CommandLine::Action::Version);
  // A line without files is still a Run, not a usage error. The tables of refused lines rely on
  // this: a case that names no file is refused for its options alone.
  EXPECT_EQ(ParseCommandLine(Args({})).action, CommandLine::Action::Run);
}

TEST(CommandLine, BackgroundValues)
{
  // The colour counts only where the rule is Colour; the zeros beside auto and topleft are fillers
  // and are not compared.
  struct Case {
    const char* value;
    Rule rule;
    uint32_t colour;
  } accepted[] = {
      {"auto", Rule::Border, 0},
      {"topleft", Rule::TopLeft, 0},
      {"transparent", Rule::Colour, 0x00000000},
      {"0,0,0", Rule::Colour, 0xFF000000},
      {"256,0,0", Rule::Colour, 0x00000000},   // the prompt's wrap-around
      {"511,255,255", Rule::Colour, 0x00FFFFFF},
      {"0,0,-1", Rule::Colour, 0xFEFFFFFF},
      {"#1a2B3c", Rule::Colour, 0xFF1A2B3C},
      {"#1a2b3c80", Rule::Colour, 0x801A2B3C},
  };
  // The R,G,B results equal 0xFF000000 + R * 65536 + G * 256 + B in 32 bits. For 256,0,0 the red
  // part is 0x01000000, which carries out of the top and leaves 0. For 0,0,-1 the sum is one below
  // 0xFF000000, so 0xFEFFFFFF. In the # form the alpha digits come last but land in the top byte:
  // #1a2b3c80 gives 0x801A2B3C.
  for (const auto& c : accepted) {
    const auto line = ParseCommandLine(Args({"--background", c.value}));
    ASSERT_EQ(line.action, CommandLine::Action::Run) << c.value << ": " << line.error;
    EXPECT_EQ(line.options.background.rule, c.rule) << c.value;
    if (c.rule == Rule::Colour) {
      EXPECT_EQ(line.options.background.colour, c.colour) << c.value;
    }
  }
  // The whole value has to match, in lower case for the words and with no blanks around it. The
  // wrap-around accepted above does not stretch to any number: 99999999999 does not fit in 32 bits
  // and is refused. A plus sign, an exponent or a missing part is refused too.
  for (const char* value : {"red", "#000000 ", "#00000", "#0000000g", "0,0", "AUTO", "auto ", "256;0;0", "1e3,0,0",
                            "99999999999,0,0", "1,2,3,4", " 1,2,3", "1,,3", "+1,2,3", ""}) {
    const auto line = ParseCommandLine(Args({"--background", value, "a.png"}));
    EXPECT_EQ(line.action, CommandLine::Action::UsageError) << value;
    // The message must quote the value exactly as it was typed, so a stray blank such as the one
    // in "auto " can be seen.
    EXPECT_NE(line.error.find(std::string("\"") + value + "\""), std::string::npos) << line.error;
  }
}

TEST(CommandLine, UsageErrors)
{
  // Three kinds of refusal are mixed here: unknown options, values out of form or range, and
  // options that do not go together. --preview-scale needs --preview, for example, and two
  // --animation options may not share a name. In {"--out=cut", "--out="} the good first value does
  // not make up for the empty second one. "-x.png" is refused because a leading dash makes a word
  // an option unless "--" came before it.
  const std::vector<std::vector<const char*>> cases = {
      {"--frobnicate"}, {"--connect", "6"}, {"--connect"}, {"--pad", "-1"}, {"--pad", "x"}, {"--pad", "70000"},
      {"--min-area", "2.5"}, {"--min-area", ""}, {"--json=yes"}, {"--out", ""}, {"--background"},
      {"--tolerance", "256"}, {"--alpha-background=x"}, {"--alpha-background=300"}, {"-x.png"},
      {"--order", "rows"}, {"--name", "{frame}"}, {"--name", "{index"}, {"--name", "a}"}, {"--name", ""},
      {"--name", "x/{index}"}, {"--animations", "cols"}, {"--animation-names", "walk,,run"},
      {"--animation-names", "walk,walk"}, {"--animation-names", "a/b"}, {"--fps", "0"}, {"--fps", "1001"},
      {"--format", "aseprite", "--animations", "rows", "--order", "cut"},
      {"--preview", "--preview-scale", "0"}, {"--preview", "--preview-scale", "65"}, {"--preview-scale", "2"},
      {"--out=", "a.png"}, {"--out=cut", "--out="}, {"--json=", "a.png"}, {"--from-atlas", "", "a.png"},
      {"--from-atlas=", "a.png"}, {"--alpha-background="}, {"--grid=", "a.png"}, {"-o", "", "a.png"},
      {"--animations", "column"}, {"--animation", "walk"}, {"--animation", "=0-3"}, {"--animation", "a=x"},
      {"--animation", "a=1-"}, {"--animation", "a=@1,2,3"}, {"--animation", "a=@1,2,0,4"},
      {"--animation", "a/b=1"}, {"--animation", "a=1", "--animation", "a=2"},
      {"--animation-names", "a,b", "a.png"}, {"--animation", "a=1", "--animation-names", "b"},
      {"--animations", "names", "--animation-names", "b"}, {"--for", "unity"}, {"--whole", "a.png"},
      {"--atlas", "a/b"}, {"--atlas", ".."}, {"--atlas", "x", "--preview"},
      {"--atlas", "x", "--whole", "--grid", "8x8"}, {"--atlas", "x", "--whole", "--merge", "2"},
  };
  for (const auto& words : cases) {
    std::vector<std::string> args{"spritestrip"};
    args.insert(args.end(), words.begin(), words.end());
    const auto line = ParseCommandLine(args);
    EXPECT_EQ(line.action, CommandLine::Action::UsageError) << words[0];
    EXPECT_FALSE(line.error.empty());
    // The message is a single line without a line break at its end, so code that prints it has to
    // add its own.
    EXPECT_EQ(line.error.find('\n'), std::string::npos);
  }
}

// --for sets what its engine needs, and every option given keeps its word.
TEST(CommandLine, AnEngineFillsInWhatIsNotGiven)
{
  // With only --for given, the format, layout, size limits, transparency and animations checked
  // here all come from the engine.
  const auto phaser = ParseCommandLine(Args({"--for", "phaser", "a.png"}));
  ASSERT_EQ(phaser.action, CommandLine::Action::Run) << phaser.error;
  const Options& p = phaser.options;
  EXPECT_EQ(p.formats, (std::vector<std::string>{"json-hash"}));
  EXPECT_EQ(p.layout.kind, LayoutKind::Packed);
  EXPECT_EQ(p.layout.maxWidth, 4096);
  EXPECT_EQ(p.layout.maxHeight, 4096);
  EXPECT_TRUE(p.transparent && !p.transparentOutside && p.animations);

  // Here only the format is left to the engine. "--animations none" ends in the same unset state
  // as never giving the option, so the parser has to remember that it was given, or filling in
  // could overwrite it.
  const auto godot = ParseCommandLine(Args({"--for", "godot", "--layout", "rows", "--max-width", "512",
                                            "--transparent=outside", "--animations", "none", "a.png"}));
  ASSERT_EQ(godot.action, CommandLine::Action::Run) << godot.error;
  const Options& g = godot.options;
  EXPECT_EQ(g.formats, (std::vector<std::string>{"godot"}));
  EXPECT_EQ(g.layout.kind, LayoutKind::Rows);
  EXPECT_EQ(g.layout.maxWidth, 512);
  EXPECT_TRUE(g.transparentOutside);
  EXPECT_FALSE(g.animations);

  // Animations by hand keep their order and replace the engine's rows.
  const auto css = ParseCommandLine(Args({"--for", "css", "--animation", "b=3-1,7", "a.png", "--animation", "a=@0,1,4,5"}));
  ASSERT_EQ(css.action, CommandLine::Action::Run) << css.error;
  const std::vector<HandAnimation>& hands = css.options.handAnimations;
  // Stops the test on a wrong count, since the checks below index both elements.
  ASSERT_EQ(hands.size(), 2u);
  EXPECT_EQ(hands[0].name, "b");
  // A range keeps its direction: 3-1 is stored as {3, 1}, not sorted to {1, 3}. A single number
  // becomes a range of one, so 7 is {7, 7}.
  EXPECT_EQ(hands[0].ranges, (std::vector<std::pair<size_t, size_t>>{{3, 1}, {7, 7}}));
  EXPECT_EQ(hands[1].name, "a");
  ASSERT_TRUE(hands[1].region);
  // The numbers after "@" end with the height, so @0,1,4,5 has h 5.
  EXPECT_EQ(hands[1].region->h, 5);
  EXPECT_EQ(css.files, (std::vector<std::string>{"a.png"}));
}

TEST(CommandLine, FrameOrderNamesAndAnimations)
{
  const auto plain = ParseCommandLine(Args({"a.png"}));
  EXPECT_FALSE(plain.options.cutOrder || plain.options.animations || plain.options.name);
  EXPECT_EQ(plain.options.fps, 10);

  const auto line = ParseCommandLine(Args({"--order", "cut", "--name", "{anim}_{col:02}", "--animations", "rows",
                                           "--animation-names", "walk,run", "--fps", "24", "--format", "json-array",
                                           "a.png"}));
  ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
  const Options& o = line.options;
  EXPECT_TRUE(o.cutOrder && o.animations);
  ASSERT_TRUE(o.name);
  // The pattern uses only two of the five values: {anim} takes "run", and {col:02} pads the
  // column, 3, to two digits.
  EXPECT_EQ(o.name->Format({"s", 0, 1, 3, "run"}), "run_03");
  EXPECT_EQ(o.animationNames, (std::vector<std::string>{"walk", "run"}));
  EXPECT_EQ(o.fps, 24);
}

// Each refused value names its option once, whether the option checks its
// one value or every value given.
TEST(CommandLine, RefusedValuesNameTheirOptionOnce)
{
  // The short forms -b and -j are reported under their long names. In the case with two --format
  // options the message quotes only the refused xml, not the css before it.
  const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
      {{"--format", "xml"}, "--format: takes json-hash, json-array, aseprite, godot, libgdx, starling or css, not \"xml\""},
      {{"--format", "css", "--format", "xml"},
       "--format: takes json-hash, json-array, aseprite, godot, libgdx, starling or css, not \"xml\""},
      {{"--alpha-background=300"}, "--alpha-background: takes a whole number from 0 to 255, not \"300\""},
      {{"--pad", "x"}, "--pad: takes a whole number from 0 to 65535, not \"x\""},
      {{"--connect", "3"}, "--connect: takes 4 or 8, not \"3\""},
      {{"-b", "red"}, "--background: takes R,G,B, #RRGGBB, #RRGGBBAA, transparent, auto or topleft, not \"red\""},
      {{"--grid", "5"}, "--grid: takes two whole numbers from 1 to 1073741824 joined by \"x\", not \"5\""},
      {{"--max-size", "5x"}, "--max-size: takes two whole numbers from 1 to 1048576 joined by \"x\", not \"5x\""},
      {{"--layout", "grid"}, "--layout: takes strip, rows or packed, not \"grid\""},
      {{"--compression", "9"}, "--compression: takes fast, default or best, not \"9\""},
      {{"-j", "0"}, "--jobs: takes a whole number from 1 to 64, not \"0\""},
      {{"--filter", "bilinear"}, "--filter: takes nearest or linear, not \"bilinear\""},
      {{"--transparent=inside"}, "--transparent: takes all or outside, not \"inside\""},
  };
  for (const auto& [words, error] : cases) {
    std::vector<std::string> args{"spritestrip"};
    args.insert(args.end(), words.begin(), words.end());
    args.push_back("a.png");
    const auto line = ParseCommandLine(args);
    EXPECT_EQ(line.action, CommandLine::Action::UsageError) << words[0];
    // Compares the whole text: a search for part of it would still pass if the option's name were
    // printed twice.
    EXPECT_EQ(line.error, error);
  }
}

// What goes with --rotate and --order follows from what each format can
// say: which way it stores a turned sprite, and whether it writes
// animations as runs of frames.
TEST(CommandLine, FormatsSayWhatGoesWithThem)
{
  // Each of these options is valid by itself; only the combination is refused. The message names
  // the format that causes the conflict, wherever it stands among the formats: godot is named
  // after --json, libgdx before it.
  const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
      {{"--rotate", "--layout", "packed", "--format", "css"},
       "--format css cannot say a sprite is turned: it does not go with --rotate"},
      {{"--rotate", "--layout", "packed", "--json", "--format", "godot"},
       "--format godot cannot say a sprite is turned: it does not go with --rotate"},
      {{"--rotate", "--layout", "packed", "--format", "libgdx", "--json"},
       "--format libgdx stores turned sprites counter-clockwise, the other formats clockwise: with --rotate write "
       "libgdx in a run of its own"},
      {{"--rotate", "--layout", "packed"}, "--rotate needs an atlas to say which sprites are turned: --json or --format"},
      {{"--animations", "rows", "--order", "cut", "--format", "aseprite"},
       "--format aseprite tags animations as runs of frames: with --animations rows it needs --order reading"},
  };
  for (const auto& [words, error] : cases) {
    std::vector<std::string> args{"spritestrip"};
    args.insert(args.end(), words.begin(), words.end());
    args.push_back("a.png");
    const auto line = ParseCommandLine(args);
    EXPECT_EQ(line.action, CommandLine::Action::UsageError) << error;
    EXPECT_EQ(line.error, error);
  }
  // The turn direction is not an option of its own but follows from the format. Both pairs deduce
  // to the same type because the string literals decay to const char*; a braced list in a
  // range-for needs one common type.
  for (const auto& [format, turn] : {std::pair{"libgdx", QuarterTurn::CounterClockwise},
                                     std::pair{"starling", QuarterTurn::Clockwise}}) {
    const auto line = ParseCommandLine(Args({"--rotate", "--layout", "packed", "--format", format, "a.png"}));
    ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
    EXPECT_EQ(line.options.turn, turn) << format;
  }
}

// --pivot's fractions: decimal numbers from 0 to 1, all of the value.
TEST(CommandLine, PivotFractions)
{
  // The expected fractions, such as 0.5, 0.25 and 0.125, are exact in binary, so they can be
  // compared with EXPECT_EQ and no tolerance. "-0" passes because it compares equal to 0.
  const std::pair<const char*, FramePivot> taken[] = {
      {"0.5,1", {0.5, 1}}, {".25,0", {0.25, 0}}, {"1.,5e-1", {1, 0.5}}, {"0,1E0", {0, 1}}, {"-0,0.125", {0, 0.125}}};
  for (const auto& [value, pivot] : taken) {
    const auto line = ParseCommandLine(Args({"--pivot", value, "a.png"}));
    ASSERT_EQ(line.action, CommandLine::Action::Run) << value << ": " << line.error;
    ASSERT_TRUE(line.options.pivot) << value;
    EXPECT_EQ(line.options.pivot->x, pivot.x) << value;
    EXPECT_EQ(line.options.pivot->y, pivot.y) << value;
  }
  // The range is checked on the value, not the sign: -0.1 is refused although -0 is taken. A
  // number needs at least one digit before any exponent, so "." and "e1" fail, and so does "1e"
  // with no digits after the e.
  for (const char* value : {"1.5,0", "+0.5,0", "0x1,0", "0.5 ,0", "0.5", ".,0", "e1,0", "0.5,-0.1", "nan,0", "1e,0"}) {
    const auto line = ParseCommandLine(Args({"--pivot", value, "a.png"}));
    EXPECT_EQ(line.action, CommandLine::Action::UsageError) << value;
  }
}

TEST(CommandLine, CutModes)
{
  const auto line = ParseCommandLine(Args({"--exact", "--merge", "3", "a.png"}));
  ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
  EXPECT_TRUE(line.options.cut.exact);
  EXPECT_EQ(line.options.cut.merge, 3);
  // The default is -1 because 0 is a value that can be given: --merge 0 together with --grid is
  // refused, while a plain --grid is not.
  EXPECT_EQ(ParseCommandLine(Args({"a.png"})).options.cut.merge, -1);

  // --connect 4 goes with a grid, whereas --connect 8 is refused in RefusedCutModes.
  const auto grid = ParseCommandLine(
      Args({"--grid", "320x200", "--grid-offset", "4,5", "--grid-gap=1,2", "--keep-empty", "--trim", "--connect", "4"}));
  ASSERT_EQ(grid.action, CommandLine::Action::Run) << grid.error;
  const GridOptions& g = grid.options.grid;
  EXPECT_EQ(std::vector<int32_t>({g.cellWidth, g.cellHeight, g.offsetX, g.offsetY, g.gapX, g.gapY}),
            std::vector<int32_t>({320, 200, 4, 5, 1, 2}));
  EXPECT_TRUE(g.keepEmpty && g.trim);

  // The last --grid wins, auto or a size.
  const auto found = ParseCommandLine(Args({"--grid", "8x8", "--grid", "auto", "--trim", "--keep-empty"}));
  ASSERT_EQ(found.action, CommandLine::Action::Run) << found.error;
  EXPECT_TRUE(found.options.grid.detect);
  // The later auto also clears the size left by the earlier 8x8; the cell width is back to 0, so
  // two kinds of grid are never set at once here.
  EXPECT_EQ(found.options.grid.cellWidth, 0);
  const auto sized = ParseCommandLine(Args({"--grid", "auto", "--grid", "frames", "--grid", "8x9"}));
  EXPECT_FALSE(sized.options.grid.detect || sized.options.grid.frames);
  EXPECT_EQ(sized.options.grid.cellHeight, 9);
  const auto frames = ParseCommandLine(Args({"--grid", "8x8", "--grid", "frames", "--keep-empty", "--trim"}));
  ASSERT_EQ(frames.action, CommandLine::Action::Run) << frames.error;
  EXPECT_TRUE(frames.options.grid.frames);
  EXPECT_FALSE(frames.options.grid.detect);
  EXPECT_EQ(frames.options.grid.cellWidth, 0);
  EXPECT_FALSE(frames.options.firstFrame);
  EXPECT_TRUE(ParseCommandLine(Args({"--first-frame", "a.gif"})).options.firstFrame);

  // --grid-count gives the number of cells, not their size, so cellWidth stays 0 while offset and
  // gap work as with a sized grid.
  const auto counted =
      ParseCommandLine(Args({"--grid-count", "5x3", "--grid-offset", "1,2", "--grid-gap", "3,4", "--trim"}));
  ASSERT_EQ(counted.action, CommandLine::Action::Run) << counted.error;
  const GridOptions& c = counted.options.grid;
  EXPECT_EQ(std::vector<int32_t>({c.columns, c.rows, c.offsetX, c.offsetY, c.gapX, c.gapY, c.cellWidth}),
            std::vector<int32_t>({5, 3, 1, 2, 3, 4, 0}));
  // One atlas path serves both sheets. --trim is accepted with it, although --keep-empty is not.
  const auto atlas = ParseCommandLine(Args({"--from-atlas", "sheets/hero.json", "--trim", "a.png", "b.png"}));
  ASSERT_EQ(atlas.action, CommandLine::Action::Run) << atlas.error;
  EXPECT_EQ(atlas.options.fromAtlas, "sheets/hero.json");
  EXPECT_TRUE(atlas.options.grid.trim);
  EXPECT_EQ(atlas.files, std::vector<std::string>({"a.png", "b.png"}));
  // Frames of two sheets may share a name: their split files are written
  // one sheet at a time.
  const auto together = Args({"--from-atlas", "a.xml", "--jobs", "4", "--background", "auto", "a.png"});
  // Without --split the 4 jobs stand. Adding --split lowers them to 1 without an error, even
  // though --jobs was given outright.
  EXPECT_EQ(ParseCommandLine(together).options.jobs, 4);
  std::vector<std::string> split = together;
  split.push_back("--split");
  EXPECT_EQ(ParseCommandLine(split).options.jobs, 1);
}

TEST(CommandLine, RefusedCutModes)
{
  // What counts is that an option was given, not its value: --grid auto refuses even a gap of 0,0,
  // and --grid 8x8 refuses --merge 0. Offset, gap, --keep-empty and --trim need something to act
  // on and are refused alone. --grid, --grid-count and --from-atlas exclude one another.
  const std::vector<std::vector<const char*>> cases = {
      {"--merge", "-1"}, {"--merge", "65536"}, {"--merge"}, {"--exact=1"},
      {"--grid", "0x5"}, {"--grid", "5"}, {"--grid", "5x"}, {"--grid", "5x5x5"}, {"--grid", "5,5"},
      {"--grid-offset", "1"}, {"--grid-gap", "-1,0"},
      {"--grid", "8x8", "--exact"}, {"--grid", "8x8", "--merge", "0"}, {"--grid", "8x8", "--connect", "8"},
      {"--grid", "8x8", "--min-area", "2"},
      {"--grid-offset", "1,1"}, {"--grid-gap", "1,1"}, {"--keep-empty"}, {"--trim"},
      {"--grid", "Auto"}, {"--grid", "auto", "--grid-offset", "1,1"}, {"--grid", "auto", "--grid-gap", "0,0"},
      {"--grid", "auto", "--exact"}, {"--grid", "auto", "--connect", "8"},
      {"--grid", "Frames"}, {"--grid", "frames", "--grid-offset", "1,1"}, {"--grid", "frames", "--grid-gap", "0,0"},
      {"--grid", "frames", "--merge", "1"}, {"--grid-count", "2x2", "--grid", "frames"},
      {"--from-atlas", "a.xml", "--grid", "frames"}, {"--first-frame=1"},
      {"--grid-count", "0x2"}, {"--grid-count", "2"}, {"--grid-count", "2x2", "--grid", "8x8"},
      {"--grid-count", "2x2", "--grid", "auto"}, {"--grid-count", "2x2", "--merge", "1"},
      {"--grid-count", "2x2", "--min-area", "3"},
      {"--from-atlas", ""}, {"--from-atlas", "a.xml", "--grid", "8x8"}, {"--from-atlas", "a.xml", "--exact"},
      {"--from-atlas", "a.xml", "--merge", "0"}, {"--from-atlas", "a.xml", "--connect", "8"},
      {"--from-atlas", "a.xml", "--min-area", "2"}, {"--from-atlas", "a.xml", "--keep-empty"},
      {"--from-atlas", "a.xml", "--grid-gap", "1,1"},
  };
  for (const auto& words : cases) {
    std::vector<std::string> args{"spritestrip"};
    args.insert(args.end(), words.begin(), words.end());
    // The added file also fills an open value: {"--merge"} becomes "--merge a.png" and fails
    // because a.png is no number, not because the value is missing.
    args.push_back("a.png");
    const auto line = ParseCommandLine(args);
    EXPECT_EQ(line.action, CommandLine::Action::UsageError) << words[0] << " " << words.back();
    EXPECT_FALSE(line.error.empty());
    EXPECT_EQ(line.error.find('\n'), std::string::npos);
  }
}

} // namespace
