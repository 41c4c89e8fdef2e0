#pragma once
// Several sheets at once (--jobs): workers take the next sheet when free,
// and the calling thread prints each sheet's lines once the sheets before it
// are printed, so standard output, standard error, image numbers and files
// are those of the one-at-a-time run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/text_string.h"

// Processes sheet number index; calls announce once the file has turned out
// to be an image. Gives the sheet's exit status.
using SheetWork = std::function<int(size_t index, const std::function<void()>& announce)>;
// The line that announces sheet index as image number number.
using AnnounceLine = std::function<String(size_t index, int32_t number)>;

// Runs work for every file, jobs at a time, and gives the highest status. A
// sheet whose files may be named like an earlier sheet's starts only when
// that one is done, so the earlier sheet wins any clash, as it would one at
// a time. An exception that ends a sheet (a console write that fails) stops
// the sheets not yet started and is raised again once the workers are done.
int RunSheetJobs(const std::vector<std::string>& files, int32_t jobs, const SheetWork& work,
                 const AnnounceLine& announceLine);
