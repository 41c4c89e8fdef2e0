#pragma once
// The tool's main routine. For every file that decodes as an image, one run
// of the stages: read the image, choose its background, cut the sprites,
// lay them out, compose the result and write the files. The driver holds
// the whole dialogue; the stages print nothing.

#include <string>
#include <vector>

struct Options;

// Runs the whole job over files. Returns 0, or 1 when an image was too
// large to take or a file could not be written (each reported on standard
// error; the other images go on).
int RunDriver(const std::vector<std::string>& files, const Options& options);
