#pragma once
// Path names as bytes, exactly as the system gave them: the file system is
// never consulted. Backslashes count as "/", and a bare drive ("C:") or
// server ("//server") is always followed by "/". A path turns into text only
// where it is shown in the dialogue.

#include <string>
#include <string_view>

#include "console/text_string.h"

std::string NormalPath(std::string_view path);
// The last component: what follows the last "/" (possibly nothing).
std::string FileNamePart(std::string_view path);
// The path without the extension of its last component.
std::string WithoutExtension(std::string_view path);
// The last component without its extension.
std::string BaseNamePart(std::string_view path);

// A path as the dialogue shows it: one character per byte.
String ShownName(std::string_view path);
