#pragma once
// The files a run writes, each complete or absent: it goes to a temporary
// file beside its final name and is renamed over it only when whole. A file
// that cannot be written is reported on standard error and the run goes on.

#include <cstdint>
#include <functional>
#include <string>

#include "console/io_stream.h"

// Writes into one directory, given as a prefix ("" or "out/").
class OutputFiles {
public:
  explicit OutputFiles(std::string prefix) : _prefix(std::move(prefix)) {}

  // Creates prefix + name through write, which gives false when it fails.
  // On failure an earlier file of that name stays untouched, no temporary
  // file is left, a line on standard error names the file and the cause,
  // and false is given. A stream error (the disk refusing bytes) is raised
  // as TStreamWriteException after the temporary file is removed.
  bool Write(const std::string& name, const std::function<bool(TStream&)>& write);

  // Whether any write failed.
  bool failed() const { return _failed; }

private:
  std::string _prefix;
  bool _failed = false;
};

// The bytes as one file's whole content.
std::function<bool(TStream&)> BytesWriter(const std::string& bytes);

// A file name as messages quote it.
std::string Quoted(const std::string& name);
