#include "outputs/output_paths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/quoted_path.h"
#include "platform/system.h"
#include "platform/whole_file.h"

namespace {

bool IsStream(const RunnerFile& file) {
  return file.path == "-" && file.dash != RunnerFile::Dash::kName;
}

// A key that every name of one file shares, for a name not taken yet too.
std::string KeyOfPath(const std::string& path) {
  if (KindOf(path) != FileKind::kMissing) return "file " + FileKey(path);
  const std::filesystem::path lands = WhereFileLands(path);
  const std::string folder = NameOf(lands.parent_path());
  const std::string folder_key = FileKey(folder);
  // A folder that does not exist either: its path is all there is to go by.
  if (folder_key.empty()) return "new " + NameOf(lands);
  return "new " + folder_key + "/" + NameOf(lands.filename());
}

// A key that two names of the same file share; none for what may be named twice.
std::optional<std::string> Identity(const RunnerFile& file) {
  if (IsStream(file)) {
    const int fd = file.dash == RunnerFile::Dash::kStdin ? kStandardInput : kStandardOutput;
    if (KindOfOpenFile(fd) != FileKind::kRegular) return std::nullopt;
    return "file " + OpenFileKey(fd);
  }
  if (KindOf(file.path) == FileKind::kCharacterDevice) return std::nullopt;
  return KeyOfPath(file.path);
}

// Every name the run touches: the files, and the temporary names of the whole files that
// are replaced through one.
std::vector<RunnerFile> NamesTouched(const std::vector<RunnerFile>& files) {
  std::vector<RunnerFile> names = files;
  for (const RunnerFile& file : files) {
    if (file.use != RunnerFile::Use::kWhole) continue;
    const FileKind kind = KindOf(NameOf(WhereFileLands(file.path)));
    if (kind != FileKind::kRegular && kind != FileKind::kMissing) continue;
    names.push_back({"the temporary file of " + file.what,
                     WholeFileTemporary(file.path),
                     RunnerFile::Dash::kName,
                     RunnerFile::Use::kWhole,
                     {}});
  }
  return names;
}

Status Reason(int cause) {
  return Status::Failure(std::strerror(cause));
}

// What keeps a file written as the run goes from being opened at `path`.
Status CanWriteStream(const std::string& path) {
  switch (KindOf(path)) {
    case FileKind::kDirectory:
      return Reason(EISDIR);
    case FileKind::kMissing:
      break;
    default:
      if (const int error = WriteAccess(path); error != 0) return Reason(error);
      return {};
  }
  const std::string folder = NameOf(WhereFileLands(path).parent_path());
  switch (KindOf(folder)) {
    case FileKind::kMissing:
      return Reason(ENOENT);
    case FileKind::kDirectory:
      break;
    default:
      return Reason(ENOTDIR);
  }
  if (const int error = WriteAccess(folder); error != 0) return Reason(error);
  return {};
}

Status CanWrite(const RunnerFile& file) {
  if (IsStream(file)) return {};
  switch (file.use) {
    case RunnerFile::Use::kRead:
      return {};
    case RunnerFile::Use::kStream:
      return CanWriteStream(file.path);
    case RunnerFile::Use::kWhole:
      return CanWriteWholeFile(file.path);
  }
  return {};
}

}  // namespace

Status FindSameFile(const std::vector<RunnerFile>& files) {
  std::map<std::string, const RunnerFile*> seen;
  const std::vector<RunnerFile> names = NamesTouched(files);
  for (const RunnerFile& file : names) {
    const std::optional<std::string> identity = Identity(file);
    if (!identity) continue;
    const auto [it, added] = seen.emplace(*identity, &file);
    if (added) continue;
    const RunnerFile& first = *it->second;
    // Standard output named twice: the user asks for both on one stream.
    if (IsStream(first) && IsStream(file) && first.dash == file.dash) continue;
    std::string message = first.what + " and " + file.what + " are the same file " +
                          QuotedPath(IsStream(first) ? file.path : first.path);
    if (first.path != file.path && !IsStream(file) && !IsStream(first)) {
      message += " (as " + QuotedPath(file.path) + ")";
    }
    return Status::Failure(message);
  }
  return {};
}

Status CheckRunnerFiles(const std::vector<RunnerFile>& files) {
  if (Status same = FindSameFile(files); !same) return same;
  for (const RunnerFile& file : files) {
    const Status writable = CanWrite(file);
    if (!writable) {
      const std::string& named = file.refused_as.empty() ? file.what : file.refused_as;
      return writable.Within(named + ": cannot write " + QuotedPath(file.path) + ": ");
    }
  }
  return {};
}
