#include "outputs/output_paths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "harness/quoted_path.h"
#include "platform/system.h"

namespace {

bool IsStream(const RunnerFile& file) {
  return file.path == "-" && file.dash != RunnerFile::Dash::kName;
}

// A key that two names of the same file share; none for what may be named twice.
std::optional<std::string> Identity(const RunnerFile& file) {
  if (IsStream(file)) {
    const int fd = file.dash == RunnerFile::Dash::kStdin ? kStandardInput : kStandardOutput;
    if (KindOfOpenFile(fd) != FileKind::kRegular) return std::nullopt;
    return "file " + OpenFileKey(fd);
  }
  switch (KindOf(file.path)) {
    case FileKind::kCharacterDevice:
      return std::nullopt;
    case FileKind::kMissing: {
      std::error_code ec;
      std::filesystem::path absolute = std::filesystem::absolute(PathOf(file.path), ec);
      if (ec) absolute = PathOf(file.path);
      const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
      return "new " + NameOf(ec ? absolute.lexically_normal() : resolved);
    }
    default:
      return "file " + FileKey(file.path);
  }
}

}  // namespace

std::string FindSameFile(const std::vector<RunnerFile>& files) {
  std::map<std::string, const RunnerFile*> seen;
  for (const RunnerFile& file : files) {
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
    return message;
  }
  return {};
}

std::string PictureTargetProblem(const std::string& path) {
  std::filesystem::path directory = PathOf(path).parent_path();
  switch (KindOf(path)) {
    case FileKind::kDirectory:
      return std::strerror(EISDIR);
    case FileKind::kCharacterDevice:
    case FileKind::kOther:  // written directly
      if (const int error = WriteAccess(path); error != 0) return std::strerror(error);
      return {};
    case FileKind::kRegular: {
      std::error_code ec;
      const std::filesystem::path target = std::filesystem::canonical(PathOf(path), ec);
      if (!ec) directory = target.parent_path();
      break;
    }
    case FileKind::kMissing:
      break;
  }
  if (directory.empty()) directory = ".";
  // The picture is made beside its place and renamed into it.
  const std::string folder = NameOf(directory);
  switch (KindOf(folder)) {
    case FileKind::kMissing:
      return std::strerror(ENOENT);
    case FileKind::kDirectory:
      break;
    default:
      return std::strerror(ENOTDIR);
  }
  if (const int error = WriteAccess(folder); error != 0) return std::strerror(error);
  return {};
}
