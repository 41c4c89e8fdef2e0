#include "console/path_names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct PathCase {
  std::string path;
  std::string normal;
  std::string fileName;
  std::string baseName;
};

TEST(PathNames, Cases)
{
  const std::vector<PathCase> cases = {
    {"C:\\sprites\\hero.png", "C:/sprites/hero.png", "hero.png", "hero"},
    {"C:hero.png", "C:/hero.png", "hero.png", "hero"},
    {"sprites\\hero.sheet.png", "sprites/hero.sheet.png", "hero.sheet.png", "hero.sheet"},
    {"\\\\server\\share\\a.png", "//server/share/a.png", "a.png", "a"},
    {"\\\\server", "//server/", "", ""},
    {"C:", "C:/", "", ""},
    {"build.2/hero", "build.2/hero", "hero", "hero"},
    {".png", ".png", ".png", ""},
    {"hero.", "hero.", "hero.", "hero"},
    {"archive.d/", "archive.d/", "", ""},
    {"a.tar.gz", "a.tar.gz", "a.tar.gz", "a.tar"},
    {"x/y:z.png", "x/y:z.png", "y:z.png", "y:z"},
    {"ab:cd/e", "ab:/cd/e", "e", "e"},
    {"a::b.png", "a::b.png", "a::b.png", "a::b"},
    {"", "", "", ""},
    {"hero.png", "hero.png", "hero.png", "hero"},
    {"/", "/", "", ""},
    {"//", "///", "", ""},
    {"//server/", "//server/", "", ""},
    {"//s:x", "//s:x/", "", ""},          // network path: no drive rule
    {"/a/b.c/d", "/a/b.c/d", "d", "d"},
    {"C:/", "C:/", "", ""},
    {"C:x:y", "C:/x:y", "x:y", "x:y"},
    {"a:", "a:/", "", ""},
    {"::", "::", "::", "::"},
    {":", ":/", "", ""},
    {"/abc:d", "/abc:d", "abc:d", "abc:d"},
    {"a\\b/c.d.e", "a/b/c.d.e", "c.d.e", "c.d"},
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

TEST(PathNames, WithoutExtension)
{
  EXPECT_EQ(WithoutExtension("C:\\sprites\\hero.png"), "C:/sprites/hero");
  EXPECT_EQ(WithoutExtension("build.2/hero"), "build.2/hero");
  EXPECT_EQ(WithoutExtension("archive.d/"), "archive.d/");
  EXPECT_EQ(WithoutExtension(".png"), "");
  EXPECT_EQ(WithoutExtension("a.tar.gz"), "a.tar");
  EXPECT_EQ(WithoutExtension("C:hero.png"), "C:/hero");
  EXPECT_EQ(WithoutExtension("hero"), "hero");
}

} // namespace
