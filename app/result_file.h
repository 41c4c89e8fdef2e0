#pragma once
// Writing a result so that it is complete or absent: the PNG goes to a
// temporary file beside the result and is renamed over it only when whole.

#include <functional>
#include <string>

#include "console/io_stream.h"
#include "console/text_string.h"
#include "image/pixmap.h"

// Creates the file at path through write, which gives false when it fails.
// On failure returns false and puts the reason in problem; an earlier file
// at path stays untouched and no temporary file is left. A stream error
// (the disk refusing bytes) is raised as TStreamWriteException after the
// temporary file is removed.
bool WriteFileAtomically(const String& path, const std::function<bool(TStream&)>& write, std::string& problem);

// Writes strip as a level-9 PNG at path, as WriteFileAtomically does.
bool WriteResultFile(const TPixmap& strip, const String& path, std::string& problem);
