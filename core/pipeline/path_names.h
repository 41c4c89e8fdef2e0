#pragma once
// Path names as bytes, exactly as the system gave them: the file system is
// never consulted, and "/" is the only separator (a backslash or a colon is
// an ordinary character of a name, as on every Linux file system). A path
// turns into text only where it is shown.

#include <string>
#include <string_view>

#include "console/text_string.h"

// The path as it is: nothing needs rewriting where "/" alone separates.
std::string NormalPath(std::string_view path);
// The last component: what follows the last "/" (possibly nothing).
std::string FileNamePart(std::string_view path);
// The path without the extension of its last component. A dot that starts
// the component is part of the name, not an extension (".hidden").
std::string WithoutExtension(std::string_view path);
// The last component without its extension.
std::string BaseNamePart(std::string_view path);

// A path as the dialogue shows it: its bytes read as UTF-8, each byte that
// is not part of a well-formed sequence shown as U+FFFD, control
// characters escaped as EscapedName does.
String ShownName(std::string_view path);

// A path as standard error shows it: the bytes kept, but control
// characters escaped so that one line stays one line ("\n", "\r", "\t",
// otherwise "\xNN"; U+0080 to U+009F as "\u0080" ...).
std::string EscapedName(std::string_view path);

// A file name as messages quote it: in double quotes, control characters
// escaped (see EscapedName).
std::string Quoted(std::string_view path);
