/*
 * Works on path names purely as strings. The functions that cut a path pass it through NormalPath
 * first, so they need to look for "/" alone.
 */
#include "console/path_names.h"

std::string NormalPath(std::string_view path)
{
  std::string p(path);
  for (char& c : p)
    if (c == '\\')
      c = '/';

  if (p.size() >= 2 && p[0] == '/' && p[1] == '/') {
    // A network path: a bare server name gets its "/".
    if (p.find('/', 2) == std::string::npos)
      p.push_back('/');
    return p;
  }

  const size_t i = p.find(':');
  // "C:a/b" becomes "C:/a/b"; a slash before the colon, or a second colon right after it, leaves
  // the path as it is.
  if (i != std::string::npos && (i + 1 == p.size() || p[i + 1] != ':')) {
    const size_t j = p.find('/');
    if (j == std::string::npos || j > i + 1)
      p.insert(i + 1, 1, '/');
  }
  return p;
}

std::string FileNamePart(std::string_view path)
{
  std::string p = NormalPath(path);
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos)
    return p;
  return p.substr(slash + 1);
}

std::string WithoutExtension(std::string_view path)
{
  std::string p = NormalPath(path);
  const size_t dot = p.rfind('.');
  // Only a dot after the last slash counts: "a.b/c" stays whole.
  if (dot != std::string::npos && p.find('/', dot + 1) == std::string::npos)
    return p.substr(0, dot);
  return p;
}

std::string BaseNamePart(std::string_view path)
{
  return FileNamePart(WithoutExtension(path));
}

String ShownName(std::string_view path)
{
  return StringFromBytes(path);
}
