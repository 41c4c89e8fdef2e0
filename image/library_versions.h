#pragma once
// The versions of the image and compression libraries the tool runs with,
// for --version.

#include <string>

// "giflib 5.2.1, libwebp 1.2.4". giflib has no way to ask its version at run
// time, so its part is the version of the header built against; libwebp's
// is the library's own.
std::string DecoderLibraryVersions();

// "libpng 1.6.39, libjpeg-turbo 2.1.5, giflib 5.2.1, libwebp 1.2.4,
// libdeflate 1.14, zlib 1.2.13": libpng, libwebp and zlib as the loaded
// libraries report themselves; libjpeg, giflib and libdeflate offer no such
// call, so theirs are the headers' built against.
std::string LibraryVersions();
