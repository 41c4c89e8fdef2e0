#pragma once
// For decoders whose library wants the whole file in memory.

#include <cstdint>
#include <optional>
#include <string>

#include "console/io_stream.h"

// The most bytes a library decoder reads into memory. A file this large is
// far beyond any sheet the pixel limit lets through.
inline constexpr int64_t MAX_IN_MEMORY_FILE_BYTES = int64_t{256} << 20;

// Everything from the stream's position to its end, or nothing when there is
// more than MAX_IN_MEMORY_FILE_BYTES. Stream errors pass through.
std::optional<std::string> ReadRemainingBytes(IoStream& stream);
