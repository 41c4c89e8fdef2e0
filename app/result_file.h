#pragma once
// Writing a result so that it is complete or absent: the PNG goes to a
// temporary file beside the result and is renamed over it only when whole.

#include <string>

#include "console/text_string.h"
#include "image/pixmap.h"

// Writes strip as a level-9 PNG at path. On failure returns false and puts
// the reason in problem; an earlier file at path stays untouched and no
// temporary file is left. A stream error (the disk refusing bytes) is
// raised as TStreamWriteException after the temporary file is removed.
bool WriteResultFile(const TPixmap& strip, const String& path, std::string& problem);
