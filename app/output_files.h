#pragma once
// The files a run writes, each complete or absent: it goes to a temporary
// file beside its final name and is renamed over it only when whole. A file
// that cannot be written is reported on standard error and the run goes on.

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "console/io_stream.h"

// The signals whose default action ends the process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGXCPU, SIGUSR1, SIGALRM, the real-time ones and the
// rest), but those that report a fault of the program itself: each removes
// the temporary files before it ends the process.
sigset_t EndingSignals();

// Writes into one directory, given as a prefix ("" or "out/"). Sheets on
// several threads may share one: the records of files are guarded, and
// each thread has its own temporary file. Two threads must not write the
// same name at once (the driver keeps sheets whose names may meet apart).
class OutputFiles {
public:
  // Also sets up the removal of a half-written temporary file when the
  // process is ended by any of EndingSignals().
  explicit OutputFiles(std::string prefix);

  // Files named on the command line: none of them is ever written over.
  void ProtectInputs(const std::vector<std::string>& paths);

  // Creates prefix + name through write, which gives false when it fails.
  // On failure (the encoder gives up, the disk refuses bytes part-way, the
  // file would replace an input or a file this run wrote) an earlier file of
  // that name stays untouched, no temporary file is left, a line on
  // standard error names the file and the cause, and false is given. sheet,
  // when given, is the path of the sheet the file is written for: the line
  // about a file that would replace another names both sheets.
  bool Write(const std::string& name, const std::function<bool(IoStream&)>& write, const std::string& sheet = {});
  // The same, but a file that cannot be written is not reported: its cause
  // is given instead, empty when the file was written or would replace
  // another (which is reported at once, as by Write).
  std::string WriteQuietly(const std::string& name, const std::function<bool(IoStream&)>& write,
                           const std::string& sheet, bool& written);

  // "" or "out/": what every name is written below.
  const std::string& Prefix() const { return _prefix; }

private:
  // Why path must not be written, or nothing.
  std::string Conflict(const std::string& path) const;
  // Gives the reason when the file could not be written, or nothing.
  std::string WriteFileAtomically(const std::string& target, const std::function<bool(IoStream&)>& write,
                                  const std::string& sheet);

  std::string _prefix;
  mutable std::mutex _guard; // over the two maps
  mode_t _newMode = 0644; // 0666 less the umask
  // Files not to be written over, with the words that name them: existing
  // ones by device and inode, missing inputs by their normal absolute path.
  std::map<std::pair<dev_t, ino_t>, std::string> _byInode;
  std::map<std::string, std::string> _byPath;
};

// One sheet's writes through the run's files: they name the sheet in their
// lines, and the names written are kept for the line that lists them. Once
// a file of the sheet cannot be written (a full disk, the file size limit),
// the sheet has failed: its other files are not tried, and one line, from
// ReportFailure, says what happened to them all.
class SheetFiles {
public:
  SheetFiles(OutputFiles& files, std::string sheet) : _files(files), _sheet(std::move(sheet)) {}

  // As OutputFiles::Write. An extra file (a sprite on its own, the preview)
  // is listed after the results and their atlases.
  bool Write(const std::string& name, const std::function<bool(IoStream&)>& write, bool extra = false);
  // Whether a file of the sheet could not be written.
  bool Failed() const { return !_failure.empty(); }
  // Files the sheet was to write and will not, as a file before them failed.
  void NotWritten(size_t count) { _unwritten += count; }

  // The line for files that could not be written, if any:
  // 'cannot write "out/a_0251.png": No space left on device, nor 17 more
  // files of "a.png"'.
  void ReportFailure() const;

  // The names written, results and atlases first, each group in the order
  // written.
  std::vector<std::string> Written() const;

private:
  OutputFiles& _files;
  std::string _sheet;
  std::vector<std::string> _results, _extras;
  // The first file that could not be written and why; how many after it.
  std::string _failedName, _failure;
  size_t _unwritten = 0;
};
