#pragma once
// Writing a file so that it is complete or absent: it goes to a temporary
// file beside its final name and is renamed over it only when whole.

#include <cstdint>
#include <functional>
#include <string>

#include "console/io_stream.h"
#include "console/text_string.h"

// Results are compressed as far as zlib goes: written once, loaded often.
inline constexpr int32_t RESULT_LEVEL = 9;

// Creates the file at path through write, which gives false when it fails.
// On failure returns false and puts the reason in problem; an earlier file
// at path stays untouched and no temporary file is left. A stream error
// (the disk refusing bytes) is raised as TStreamWriteException after the
// temporary file is removed.
bool WriteFileAtomically(const String& path, const std::function<bool(TStream&)>& write, std::string& problem);

