/*
 * Compares the path helpers with tables of fixed strings and touches no file. The splitting
 * functions treat a path as bytes in which "/" alone separates, and they look for an extension
 * only in what follows the last "/". The two display functions both spell control characters as
 * escapes, but they part ways on malformed UTF-8: ShownName puts U+FFFD in its place, while
 * EscapedName passes the bytes through.
 */
#include "core/pipeline/path_names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct PathCase {
  std::string path;
  std::string normal;
  // What follows the last "/", so it is empty for a path that ends in one, such as "archive.d/".
  std::string fileName;
  // The file name up to its last dot: "a.tar.gz" gives "a.tar" and "hero." gives "hero". A dot in
  // first place starts no extension, so ".hidden" stays whole while ".hidden.png" loses its
  // ending.
  std::string baseName;
};

TEST(PathNames, Cases)
{
  // "/" alone separates: backslashes and colons are ordinary characters,
  // and nothing is rewritten.
  const std::vector<PathCase> cases = {
    {"C:\\sprites\\hero.png", "C:\\sprites\\hero.png", "C:\\sprites\\hero.png", "C:\\sprites\\hero"},
    {"C:hero.png", "C:hero.png", "C:hero.png", "C:hero"},
    {"sprites\\hero.sheet.png", "sprites\\hero.sheet.png", "sprites\\hero.sheet.png", "sprites\\hero.sheet"},
    {"\\\\server\\share\\a.png", "\\\\server\\share\\a.png", "\\\\server\\share\\a.png", "\\\\server\\share\\a"},
    {"C:", "C:", "C:", "C:"},
    {"build.2/hero", "build.2/hero", "hero", "hero"},
    {".png", ".png", ".png", ".png"},
    {".hidden", ".hidden", ".hidden", ".hidden"},
    {"dir/.hidden.png", "dir/.hidden.png", ".hidden.png", ".hidden"},
    {"hero.", "hero.", "hero.", "hero"},
    {"archive.d/", "archive.d/", "", ""},
    {"a.tar.gz", "a.tar.gz", "a.tar.gz", "a.tar"},
    {"x/y:z.png", "x/y:z.png", "y:z.png", "y:z"},
    {"ab:cd/e", "ab:cd/e", "e", "e"},
    {"a::b.png", "a::b.png", "a::b.png", "a::b"},
    {"", "", "", ""},
    {"hero.png", "hero.png", "hero.png", "hero"},
    {"/", "/", "", ""},
    {"//", "//", "", ""},
    {"//server/", "//server/", "", ""},
    {"/a/b.c/d", "/a/b.c/d", "d", "d"},
    {"::", "::", "::", "::"},
    {"/abc:d", "/abc:d", "abc:d", "abc:d"},
    {"a\\b/c.d.e", "a\\b/c.d.e", "c.d.e", "c.d"},
    {"h\xE9ro\xFF.png", "h\xE9ro\xFF.png", "h\xE9ro\xFF.png", "h\xE9ro\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(NormalPath(c.path), c.normal);
    EXPECT_EQ(FileNamePart(c.path), c.fileName);
    EXPECT_EQ(BaseNamePart(c.path), c.baseName);
    // Normalising twice changes nothing.
    EXPECT_EQ(NormalPath(c.normal), c.normal);
  }
}

// Unlike BaseNamePart this keeps the directory, and a dot there must not count: "build.2/hero"
// comes back unchanged.
TEST(PathNames, WithoutExtension)
{
  EXPECT_EQ(WithoutExtension("C:\\sprites\\hero.png"), "C:\\sprites\\hero");
  EXPECT_EQ(WithoutExtension("build.2/hero"), "build.2/hero");
  EXPECT_EQ(WithoutExtension("archive.d/"), "archive.d/");
  EXPECT_EQ(WithoutExtension(".png"), ".png");
  EXPECT_EQ(WithoutExtension("a/.hidden"), "a/.hidden");
  EXPECT_EQ(WithoutExtension("a.tar.gz"), "a.tar");
  EXPECT_EQ(WithoutExtension("C:hero.png"), "C:hero");
  EXPECT_EQ(WithoutExtension("hero"), "hero");
}

struct ShownCase {
  std::string path;
  std::u16string shown; // in the dialogue
  std::string escaped;  // on standard error
};

TEST(PathNames, ShownAndEscapedNames)
{
  // Malformed UTF-8 gives one U+FFFD for each byte, so the three bytes of the surrogate give
  // three. The string with a zero byte needs its length of 8 spelled out, or it would end after
  // "a". C2 9B is valid UTF-8 for a control character, so it is escaped, not replaced.
  const std::vector<ShownCase> cases = {
    {"h\xC3\xA9ro.png", u"h\u00E9ro.png", "h\xC3\xA9ro.png"},
    {"h\xE9ro.png", u"h\uFFFDro.png", "h\xE9ro.png"},               // Latin-1 byte, not UTF-8
    {"\xC0\xAF", u"\uFFFD\uFFFD", "\xC0\xAF"},                     // overlong "/"
    {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "\xED\xA0\x80"},     // a surrogate
    {"\xE2\x82", u"\uFFFD\uFFFD", "\xE2\x82"},                     // cut short
    {"\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80"},
    {"a\nb\rc\td", u"a\\nb\\rc\\td", "a\\nb\\rc\\td"},
    {std::string("a\0b\x1B[1m\x7F", 8), u"a\\x00b\\x1b[1m\\x7f", "a\\x00b\\x1b[1m\\x7f"},
    {"\xC2\x9B", u"\\u009b", "\\u009b"},                            // C1 control
    {"a\\b:c", u"a\\b:c", "a\\b:c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ShownName(c.path), c.shown);
    EXPECT_EQ(EscapedName(c.path), c.escaped);
  }
}

} // namespace
