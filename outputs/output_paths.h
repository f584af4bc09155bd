#pragma once
// Checks made on the runner's files before anything is written: no two of them may be
// the same file, and every picture must be writable where it is to go.

#include <cstdint>
#include <string>
#include <vector>

struct RunnerFile {
  enum class Dash : uint8_t {
    kName,    // "-" is a file of that name (a screenshot, the plot)
    kStdin,   // "-" is standard input (the script)
    kStdout,  // "-" is standard output (the trace, the generations table)
  };
  std::string what;  // for messages: "--trace", "the screenshot of script:4"
  std::string path;
  Dash dash = Dash::kName;
};

// "" when no two of `files` are the same file, else the message naming the first pair.
// Files that exist are the same when their device and inode agree, new ones when their
// absolute paths do. Character devices (/dev/null) and a standard stream ("-") may be
// named more than once; a standard stream on a file counts as that file for other names.
std::string FindSameFile(const std::vector<RunnerFile>& files);

// "" when a picture can be written to `path` (a temporary file beside it, then renamed),
// else the system's reason, such as "No such file or directory" or "Is a directory".
std::string PictureTargetProblem(const std::string& path);
