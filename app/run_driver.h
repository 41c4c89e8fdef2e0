#pragma once
// The tool's main routine: for every argument that decodes as an image,
// announce it, ask for the background colour, cut the sprites out and write
// them as one strip, "<base name>_result.png", in the working directory (or
// the --out directory).

#include <cstdint>
#include <vector>

#include "console/text_string.h"

struct Options;

// The background colour an answer names: three comma-separated numbers
// (red, green, blue), or 255,0,255 when the answer has fewer than three
// pieces. 0xFF000000 + r * 65536 + g * 256 + b in 32-bit arithmetic that
// wraps, so 256,0,0 names fully transparent black (0x00000000).
uint32_t BackgroundColour(const String& answer);

// Runs the whole job over args[firstFile...]. Returns 0, or 1 when an image
// was too large to take or a file could not be written (each reported on
// standard error; the other images go on).
int RunDriver(const std::vector<String>& args, size_t firstFile, const Options& options);
