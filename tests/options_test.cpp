#include "app/options.h"

#include <gtest/gtest.h>

namespace {

std::vector<String> Args(std::initializer_list<const char*> words)
{
  std::vector<String> args{u"spritestrip"};
  for (const char* w : words)
    args.push_back(StringFromBytes(w));
  return args;
}

TEST(CommandLine, OptionsComeBeforeTheFiles)
{
  const auto line = ParseCommandLine(
      Args({"--background", "0,0,0", "--out=cut", "--json", "--split", "--connect", "8", "--min-area=3",
            "--alpha-background", "--pad", "2", "--transparent", "a.png", "--json"}));
  ASSERT_EQ(line.action, CommandLine::Action::Run);
  EXPECT_EQ(line.firstFile, 13u); // "--json" after a file is a file name
  const Options& o = line.options;
  EXPECT_EQ(o.background, 0xFF000000u);
  EXPECT_FALSE(o.autoBackground);
  EXPECT_EQ(o.outDir, "cut");
  EXPECT_TRUE(o.json && o.split && o.transparent && o.cut.eightConnected && o.cut.alphaIsBackground);
  EXPECT_EQ(o.cut.minArea, 3);
  EXPECT_EQ(o.pad, 2);
}

TEST(CommandLine, DefaultsAndTheEndOfOptions)
{
  const auto plain = ParseCommandLine(Args({"a.png"}));
  EXPECT_EQ(plain.action, CommandLine::Action::Run);
  EXPECT_EQ(plain.firstFile, 1u);
  EXPECT_FALSE(plain.options.background || plain.options.autoBackground || plain.options.outDir);
  EXPECT_EQ(plain.options.pad, 1);

  const auto ended = ParseCommandLine(Args({"--json", "--", "--help"}));
  EXPECT_EQ(ended.action, CommandLine::Action::Run);
  EXPECT_EQ(ended.firstFile, 3u);

  EXPECT_TRUE(ParseCommandLine(Args({"--background", "auto"})).options.autoBackground);
  EXPECT_EQ(ParseCommandLine(Args({"--background", "256,0,0"})).options.background, 0u); // the prompt's wrap-around
  EXPECT_EQ(ParseCommandLine(Args({"--help", "x"})).action, CommandLine::Action::Help);
  EXPECT_EQ(ParseCommandLine(Args({"--version"})).action, CommandLine::Action::Version);
}

TEST(CommandLine, UsageErrors)
{
  const std::vector<std::vector<const char*>> cases = {
      {"--frobnicate"}, {"--connect", "6"}, {"--connect"}, {"--pad", "-1"}, {"--pad", "x"}, {"--pad", "70000"},
      {"--min-area", "2.5"}, {"--min-area", ""}, {"--json=yes"}, {"--out", ""}, {"--background"},
  };
  for (const auto& words : cases) {
    std::vector<String> args{u"spritestrip"};
    for (const char* w : words)
      args.push_back(StringFromBytes(w));
    const auto line = ParseCommandLine(args);
    EXPECT_EQ(line.action, CommandLine::Action::UsageError) << words[0];
    EXPECT_FALSE(line.error.empty());
  }
}

} // namespace
