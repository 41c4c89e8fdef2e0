#include "console/path_names.h"

String NormalPath(const String& path)
{
  String p = path;
  for (char16_t& c : p)
    if (c == u'\\')
      c = u'/';

  if (p.size() >= 2 && p[0] == u'/' && p[1] == u'/') {
    // A network path: a bare server name gets its "/".
    if (p.find(u'/', 2) == String::npos)
      p.push_back(u'/');
    return p;
  }

  size_t i = p.find(u':');
  if (i != String::npos && (i + 1 == p.size() || p[i + 1] != u':')) {
    size_t j = p.find(u'/');
    if (j == String::npos || j > i + 1)
      p.insert(i + 1, 1, u'/');
  }
  return p;
}

String FileNamePart(const String& path)
{
  String p = NormalPath(path);
  size_t slash = p.rfind(u'/');
  if (slash == String::npos)
    return p;
  return p.substr(slash + 1);
}

String WithoutExtension(const String& path)
{
  String p = NormalPath(path);
  size_t dot = p.rfind(u'.');
  if (dot != String::npos && p.find(u'/', dot + 1) == String::npos)
    return p.substr(0, dot);
  return p;
}

String BaseNamePart(const String& path)
{
  return FileNamePart(WithoutExtension(path));
}
