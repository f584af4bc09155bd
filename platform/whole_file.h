#pragma once
// The one way a whole file is written (pictures, charts, provenance, scripts, tables): the
// path holds either the whole new file or what it held before, never a part.
//
// - A regular file, or a name not taken yet, is written under a temporary name in the
//   target's folder (hidden, and named for this process: ".NAME.PID.part") and renamed
//   over the target once whole. A folder where no file may be made, around a file that
//   may be written, leaves only writing in place.
// - A symbolic link is followed: the link stays, the file it names is replaced whole
//   (made, when the link dangles).
// - A character device or a FIFO (/dev/null, /dev/full, a pipe) is written in place.
//
// A process ended by a signal in the middle removes the temporary file through
// WholeFileBeingWritten() from its handler.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/status.h"

// Writes the content into the open stream; a failure carries the system's reason.
using WholeFileContent = std::function<Status(std::FILE*)>;
// Asked once the content is written, before it replaces the target: true leaves the
// target as it was (a run asked to stop).
using WholeFileAbandon = std::function<bool()>;

// A failure carries only the reason ("No space left on device"): the path is the caller's
// to name.
Status WriteWholeFile(const std::string& path, const WholeFileContent& content,
                      const WholeFileAbandon& abandon = {});
Status WriteWholeFile(const std::string& path, std::string_view text,
                      const WholeFileAbandon& abandon = {});

// Success when a whole file can be written to `path` by the rule above (its folder exists
// and takes a new file, or the file itself may be written), else the system's reason.
Status CanWriteWholeFile(const std::string& path);

// Where a file written to `path` really lands: symbolic links followed, as an absolute
// path in a folder whose own links are resolved. For a name not taken yet too.
std::filesystem::path WhereFileLands(const std::string& path);

// The temporary name a whole file for `path` is written under by this process.
std::string WholeFileTemporary(const std::string& path);

// The temporary file being written at this moment, or nullptr. Safe in a signal handler.
const char* WholeFileBeingWritten();

// The one way a whole file is read (a session, a hand-in): `path` into `text`, "-" a file of
// that name. A failure carries the system's reason, as OpenFailure names it.
Status ReadWholeFile(const std::string& path, std::string& text);
