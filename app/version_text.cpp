/*
 * Joins the program's version, fixed at compile time, with its libraries' versions.
 */
#include "app/options.h"
#include "image/library_versions.h"

std::string VersionText()
{
  return "spritestrip " SPRITESTRIP_VERSION "\n" + LibraryVersions() + "\n";
}
