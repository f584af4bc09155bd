#pragma once
// Checks made on the runner's files before anything is written: no two of them may be the
// same file (nor one of them the temporary name another is written under), and every
// output must be writable where it is to go. A run refused here has touched no file.
//
// Every file a run reads or writes is one RunnerFile in the list given to CheckRunnerFiles:
// a new output is one more entry there.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

struct RunnerFile {
  enum class Dash : uint8_t {
    kName,    // "-" is a file of that name (a screenshot, the plot)
    kStdin,   // "-" is standard input (the script)
    kStdout,  // "-" is standard output (the trace, the generations table)
  };
  // How the run uses the file, which says what must hold before the run begins.
  enum class Use : uint8_t {
    kRead,    // read (the script, a session)
    kStream,  // written as the run goes, in whole lines (trace, tables, a recording)
    kWhole,   // written whole at its moment through a temporary name (platform/whole_file.h)
  };
  std::string what;  // for messages: "--trace", "the screenshot of script:4"
  std::string path;
  Dash dash = Dash::kName;
  Use use = Use::kWhole;
  std::string refused_as;  // what names it when it cannot be written, if not `what`
};

// Success when no two of `files` are the same file and every output can be written, else
// the one-line message. Files that exist are the same when their device and inode agree;
// a name not taken yet is where it will really be: its links followed, its folder's device
// and inode and its own name. Character devices (/dev/null) and a standard stream ("-") may
// be named more than once; a standard stream on a file counts as that file for other names.
Status CheckRunnerFiles(const std::vector<RunnerFile>& files);

// The first half of the check alone: sameness.
Status FindSameFile(const std::vector<RunnerFile>& files);
