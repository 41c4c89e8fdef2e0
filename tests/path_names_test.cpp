#include "console/path_names.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

struct PathCase {
  String path;
  String normal;
  String fileName;
  String baseName;
};

const std::vector<PathCase>& DocumentedCases()
{
  static const std::vector<PathCase> cases = {
    {u"C:\\sprites\\hero.png", u"C:/sprites/hero.png", u"hero.png", u"hero"},
    {u"C:hero.png", u"C:/hero.png", u"hero.png", u"hero"},
    {u"sprites\\hero.sheet.png", u"sprites/hero.sheet.png", u"hero.sheet.png", u"hero.sheet"},
    {u"\\\\server\\share\\a.png", u"//server/share/a.png", u"a.png", u"a"},
    {u"\\\\server", u"//server/", u"", u""},
    {u"C:", u"C:/", u"", u""},
    {u"build.2/hero", u"build.2/hero", u"hero", u"hero"},
    {u".png", u".png", u".png", u""},
    {u"hero.", u"hero.", u"hero.", u"hero"},
    {u"archive.d/", u"archive.d/", u"", u""},
    {u"a.tar.gz", u"a.tar.gz", u"a.tar.gz", u"a.tar"},
    {u"x/y:z.png", u"x/y:z.png", u"y:z.png", u"y:z"},
    {u"ab:cd/e", u"ab:/cd/e", u"e", u"e"},
    {u"a::b.png", u"a::b.png", u"a::b.png", u"a::b"},
  };
  return cases;
}

TEST(PathNames, DocumentedCases)
{
  for (const auto& c : DocumentedCases()) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(NormalPath(c.path), c.normal);
    EXPECT_EQ(FileNamePart(c.path), c.fileName);
    EXPECT_EQ(BaseNamePart(c.path), c.baseName);
    // Normalising twice changes nothing.
    EXPECT_EQ(NormalPath(c.normal), c.normal);
  }
}

TEST(PathNames, MoreEdges)
{
  const std::vector<PathCase> cases = {
    {u"", u"", u"", u""},
    {u"hero.png", u"hero.png", u"hero.png", u"hero"},
    {u"/", u"/", u"", u""},
    {u"//", u"///", u"", u""},
    {u"//server/", u"//server/", u"", u""},
    {u"//s:x", u"//s:x/", u"", u""},          // network path: no drive rule
    {u"/a/b.c/d", u"/a/b.c/d", u"d", u"d"},
    {u"C:/", u"C:/", u"", u""},
    {u"C:x:y", u"C:/x:y", u"x:y", u"x:y"},
    {u"a:", u"a:/", u"", u""},
    {u"::", u"::", u"::", u"::"},
    {u":", u":/", u"", u""},
    {u"/abc:d", u"/abc:d", u"abc:d", u"abc:d"},
    {u"a\\b/c.d.e", u"a/b/c.d.e", u"c.d.e", u"c.d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(NormalPath(c.path), c.normal);
    EXPECT_EQ(FileNamePart(c.path), c.fileName);
    EXPECT_EQ(BaseNamePart(c.path), c.baseName);
  }
}

TEST(PathNames, WithoutExtension)
{
  EXPECT_EQ(WithoutExtension(u"C:\\sprites\\hero.png"), u"C:/sprites/hero");
  EXPECT_EQ(WithoutExtension(u"build.2/hero"), u"build.2/hero");
  EXPECT_EQ(WithoutExtension(u"archive.d/"), u"archive.d/");
  EXPECT_EQ(WithoutExtension(u".png"), u"");
  EXPECT_EQ(WithoutExtension(u"a.tar.gz"), u"a.tar");
  EXPECT_EQ(WithoutExtension(u"C:hero.png"), u"C:/hero");
  EXPECT_EQ(WithoutExtension(u"hero"), u"hero");
}

} // namespace
