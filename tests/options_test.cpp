#include "app/options.h"

#include <gtest/gtest.h>

namespace {

using Rule = BackgroundChoice::Rule;

std::vector<std::string> Args(std::initializer_list<const char*> words)
{
  std::vector<std::string> args{"spritestrip"};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

TEST(CommandLine, OptionsAnywhereAmongTheFiles)
{
  const auto line = ParseCommandLine(
      Args({"--background", "0,0,0", "--out=cut", "a.png", "--json", "--split", "--connect", "8", "--min-area=3",
            "--alpha-background", "b.png", "--pad", "2", "--transparent", "--tolerance", "12", "c.png"}));
  ASSERT_EQ(line.action, CommandLine::Action::Run);
  EXPECT_EQ(line.files, (std::vector<std::string>{"a.png", "b.png", "c.png"}));
  const Options& o = line.options;
  EXPECT_EQ(o.background.rule, Rule::Colour);
  EXPECT_EQ(o.background.colour, 0xFF000000u);
  EXPECT_EQ(o.outDir, "cut");
  EXPECT_TRUE(o.json && o.split && o.transparent && o.cut.eightConnected);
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

  const auto ended = ParseCommandLine(Args({"--json", "--", "--help", "-b"}));
  EXPECT_EQ(ended.action, CommandLine::Action::Run);
  EXPECT_EQ(ended.files, (std::vector<std::string>{"--help", "-b"}));

  const auto shortForms = ParseCommandLine(Args({"-b", "auto", "-o", "cut", "-", "-q"}));
  EXPECT_EQ(shortForms.options.background.rule, Rule::Border);
  EXPECT_EQ(shortForms.options.outDir, "cut");
  EXPECT_EQ(shortForms.files, std::vector<std::string>{"-"}); // "-" alone is a file name
  EXPECT_TRUE(shortForms.options.quiet);
  EXPECT_EQ(shortForms.options.progress, Options::Progress::Never);

  EXPECT_EQ(ParseCommandLine(Args({"--alpha-background=40", "x"})).options.cut.alphaThreshold, 40);
  EXPECT_EQ(ParseCommandLine(Args({"-b", "1,2,3", "--background", "4,5,6"})).options.background.colour, 0xFF040506u);
  EXPECT_EQ(ParseCommandLine(Args({"--progress"})).options.progress, Options::Progress::Always);
  EXPECT_EQ(ParseCommandLine(Args({"x", "--help"})).action, CommandLine::Action::Help);
  EXPECT_EQ(ParseCommandLine(Args({"-h"})).action, CommandLine::Action::Help);
  EXPECT_EQ(ParseCommandLine(Args({"--version"})).action, CommandLine::Action::Version);
  EXPECT_EQ(ParseCommandLine(Args({})).action, CommandLine::Action::Run);
}

TEST(CommandLine, BackgroundValues)
{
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
  for (const auto& c : accepted) {
    const auto line = ParseCommandLine(Args({"--background", c.value}));
    ASSERT_EQ(line.action, CommandLine::Action::Run) << c.value << ": " << line.error;
    EXPECT_EQ(line.options.background.rule, c.rule) << c.value;
    if (c.rule == Rule::Colour) {
      EXPECT_EQ(line.options.background.colour, c.colour) << c.value;
    }
  }
  for (const char* value : {"red", "#000000 ", "#00000", "#0000000g", "0,0", "AUTO", "auto ", "256;0;0", "1e3,0,0",
                            "99999999999,0,0", "1,2,3,4", " 1,2,3", "1,,3", "+1,2,3", ""}) {
    const auto line = ParseCommandLine(Args({"--background", value, "a.png"}));
    EXPECT_EQ(line.action, CommandLine::Action::UsageError) << value;
    EXPECT_NE(line.error.find(std::string("\"") + value + "\""), std::string::npos) << line.error;
  }
}

TEST(CommandLine, UsageErrors)
{
  const std::vector<std::vector<const char*>> cases = {
      {"--frobnicate"}, {"--connect", "6"}, {"--connect"}, {"--pad", "-1"}, {"--pad", "x"}, {"--pad", "70000"},
      {"--min-area", "2.5"}, {"--min-area", ""}, {"--json=yes"}, {"--out", ""}, {"--background"},
      {"--tolerance", "256"}, {"--alpha-background=x"}, {"--alpha-background=300"}, {"-x.png"},
      {"--preview", "--preview-scale", "0"}, {"--preview", "--preview-scale", "65"}, {"--preview-scale", "2"},
  };
  for (const auto& words : cases) {
    std::vector<std::string> args{"spritestrip"};
    args.insert(args.end(), words.begin(), words.end());
    const auto line = ParseCommandLine(args);
    EXPECT_EQ(line.action, CommandLine::Action::UsageError) << words[0];
    EXPECT_FALSE(line.error.empty());
    EXPECT_EQ(line.error.find('\n'), std::string::npos);
  }
}

TEST(CommandLine, CutModes)
{
  const auto line = ParseCommandLine(Args({"--exact", "--merge", "3", "a.png"}));
  ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
  EXPECT_TRUE(line.options.cut.exact);
  EXPECT_EQ(line.options.cut.merge, 3);
  EXPECT_EQ(ParseCommandLine(Args({"a.png"})).options.cut.merge, -1);

  const auto grid = ParseCommandLine(
      Args({"--grid", "320x200", "--grid-offset", "4,5", "--grid-gap=1,2", "--keep-empty", "--trim", "--connect", "4"}));
  ASSERT_EQ(grid.action, CommandLine::Action::Run) << grid.error;
  const GridOptions& g = grid.options.grid;
  EXPECT_EQ(std::vector<int32_t>({g.cellWidth, g.cellHeight, g.offsetX, g.offsetY, g.gapX, g.gapY}),
            std::vector<int32_t>({320, 200, 4, 5, 1, 2}));
  EXPECT_TRUE(g.keepEmpty && g.trim);
}

TEST(CommandLine, RefusedCutModes)
{
  const std::vector<std::vector<const char*>> cases = {
      {"--merge", "-1"}, {"--merge", "65536"}, {"--merge"}, {"--exact=1"},
      {"--grid", "0x5"}, {"--grid", "5"}, {"--grid", "5x"}, {"--grid", "5x5x5"}, {"--grid", "5,5"},
      {"--grid-offset", "1"}, {"--grid-gap", "-1,0"},
      {"--grid", "8x8", "--exact"}, {"--grid", "8x8", "--merge", "0"}, {"--grid", "8x8", "--connect", "8"},
      {"--grid", "8x8", "--min-area", "2"},
      {"--grid-offset", "1,1"}, {"--grid-gap", "1,1"}, {"--keep-empty"}, {"--trim"},
  };
  for (const auto& words : cases) {
    std::vector<std::string> args{"spritestrip"};
    args.insert(args.end(), words.begin(), words.end());
    args.push_back("a.png");
    const auto line = ParseCommandLine(args);
    EXPECT_EQ(line.action, CommandLine::Action::UsageError) << words[0] << " " << words.back();
    EXPECT_FALSE(line.error.empty());
    EXPECT_EQ(line.error.find('\n'), std::string::npos);
  }
}

} // namespace
