// The manual page (docs/spritestrip.1) against what --help prints: every
// option has its entry there, with the same example, and the page names no
// option the tool does not know.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tests/test_support.h"

namespace test {
namespace {

// A line of roff as it reads: "\-" is "-", font changes and "\&" vanish.
std::string PlainText(const std::string& roff)
{
  std::string text;
  for (size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] == '\\' && i + 1 < roff.size()) {
      const char next = roff[i + 1];
      if (next == '-') {
        text += '-';
        ++i;
        continue;
      }
      if (next == '&') {
        ++i;
        continue;
      }
      if (next == 'f' && i + 2 < roff.size()) {
        i += 2;
        continue;
      }
    }
    text += roff[i];
  }
  return text;
}

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The option names in a heading such as "-b, --background COLOUR" or
// "--alpha-background[=T]".
std::set<std::string> OptionNames(const std::string& heading)
{
  std::set<std::string> names;
  std::istringstream words(heading);
  for (std::string word; words >> word;) {
    if (word.size() < 2 || word[0] != '-')
      continue;
    word = word.substr(0, word.find_first_of(",[="));
    names.insert(word);
  }
  return names;
}

struct HelpText {
  std::set<std::string> options;     // every name, "-b" and "--background" alike
  std::vector<std::string> examples; // "spritestrip --background auto hero.png", ...
};

HelpText ReadHelp()
{
  const RunResult run = RunProgram(SPRITESTRIP_BINARY, {"--help"});
  EXPECT_EQ(run.status, 0) << run.err;
  HelpText help;
  for (const std::string& line : Lines(run.out)) {
    if (line.rfind("  -", 0) == 0)
      help.options.merge(OptionNames(line));
    else if (line.rfind("        spritestrip ", 0) == 0)
      help.examples.push_back(line.substr(8));
  }
  return help;
}

struct ManPage {
  std::vector<std::string> lines;      // as plain text
  std::set<std::string> optionHeadings; // names in the headings of OPTIONS
};

ManPage ReadManPage()
{
  ManPage page;
  bool inOptions = false;
  bool heading = false;
  for (const std::string& roff : Lines(ReadFileBytes(SPRITESTRIP_MAN_PAGE))) {
    const std::string line = PlainText(roff);
    page.lines.push_back(line);
    if (line.rfind(".SH", 0) == 0)
      inOptions = line == ".SH OPTIONS";
    if (inOptions && heading)
      page.optionHeadings.merge(OptionNames(line));
    heading = line == ".TP";
  }
  return page;
}

TEST(ManPage, HasAnEntryForEveryOptionOfHelp)
{
  const HelpText help = ReadHelp();
  // The help's shape is what this test reads: make sure it found the table.
  ASSERT_GE(help.options.size(), 30u);
  for (const char* name : {"-b", "--background", "--alpha-background", "--quiet", "-h", "--help", "--version"})
    EXPECT_EQ(help.options.count(name), 1u) << name;

  const ManPage page = ReadManPage();
  for (const std::string& name : help.options)
    EXPECT_EQ(page.optionHeadings.count(name), 1u) << name << " has no entry in the manual page";
  for (const std::string& name : page.optionHeadings)
    EXPECT_EQ(help.options.count(name), 1u) << name << " is in the manual page but not in --help";
}

TEST(ManPage, ShowsEveryExampleOfHelp)
{
  const HelpText help = ReadHelp();
  ASSERT_GE(help.examples.size(), 28u);
  const ManPage page = ReadManPage();
  for (const std::string& example : help.examples) {
    bool found = false;
    for (const std::string& line : page.lines)
      found = found || line == ".B " + example;
    EXPECT_TRUE(found) << example;
  }
}

TEST(ManPage, NamesTheDialogueAndEveryExitStatus)
{
  const ManPage page = ReadManPage();
  std::string text;
  for (const std::string& line : page.lines)
    text += line + "\n";
  for (const char* expected :
       {"Bild \"hero.png\" (1)\n", "Gib die Hintergrundfarbe ein, Standard (leere Eingabe) ist = \"255,0,255\"\n",
        "|>\n", "sx: 3, sy: 0, ex: 9, ey: 12\n", ".SH EXIT STATUS\n", ".B 0\n", ".B 1\n", ".B 2\n", ".B 255\n",
        ".SH FILES\n", ".SH EXAMPLES\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

} // namespace
} // namespace test
