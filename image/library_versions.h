#pragma once
// The versions of the decoding libraries the tool runs with, for --version.

#include <string>

// "giflib 5.2.1, libwebp 1.2.4". giflib has no way to ask its version at run
// time, so its part is the version of the header built against; libwebp's
// is the library's own.
std::string DecoderLibraryVersions();
