#pragma once
// Path names as pure text: the file system is never consulted. Backslashes
// count as "/", and a bare drive ("C:") or server ("//server") is always
// followed by "/".

#include "console/text_string.h"

String NormalPath(const String& path);
// The last component: what follows the last "/" (possibly nothing).
String FileNamePart(const String& path);
// The path without the extension of its last component.
String WithoutExtension(const String& path);
// The last component without its extension.
String BaseNamePart(const String& path);
