#include "platform/whole_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

// The temporary name being written, kept where a signal handler can read it.
char being_written[4096];
volatile std::sig_atomic_t writing = 0;

// A chain of links longer than this is a loop, as the system counts it.
constexpr int kMostLinksFollowed = 40;

Status Reason(int cause) {
  return Status::Failure(std::strerror(cause != 0 ? cause : EIO));
}

Status WriteInPlace(const std::string& path, const WholeFileContent& content) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return Status::Failure(OpenFailure(path, errno));
  Status written = content(file);
  errno = 0;
  if (std::fclose(file) != 0 && written) written = Reason(errno);
  return written;
}

fs::path TemporaryBeside(const fs::path& final_path) {
  // Hidden, and named for this process, so that neither a listing of pictures nor a
  // second runner writing beside this one takes it for one of theirs.
  std::string hidden_name(1, '.');
  hidden_name += NameOf(final_path.filename());
  hidden_name += '.';
  hidden_name += std::to_string(ProcessId());
  hidden_name += ".part";
  return final_path.parent_path() / PathOf(hidden_name);
}

void KeepPermissions(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::file_status old = fs::status(from, ec);
  if (!ec && fs::is_regular_file(old)) fs::permissions(to, old.permissions(), ec);
}

}  // namespace

fs::path WhereFileLands(const std::string& path) {
  fs::path where = PathOf(path);
  std::error_code ec;
  for (int followed = 0; followed < kMostLinksFollowed && fs::is_symlink(where, ec); ++followed) {
    const fs::path target = fs::read_symlink(where, ec);
    if (ec) break;
    where = target.is_absolute() ? target : where.parent_path() / target;
  }
  fs::path folder = where.parent_path();
  if (folder.empty()) folder = ".";
  const fs::path real_folder = fs::canonical(folder, ec);
  if (!ec) return real_folder / where.filename();
  const fs::path absolute = fs::absolute(where, ec);
  return ec ? where : absolute.lexically_normal();
}

std::string WholeFileTemporary(const std::string& path) {
  return NameOf(TemporaryBeside(WhereFileLands(path)));
}

Status CanWriteWholeFile(const std::string& path) {
  const fs::path final_path = WhereFileLands(path);
  const std::string final_name = NameOf(final_path);
  switch (KindOf(final_name)) {
    case FileKind::kDirectory:
      return Reason(EISDIR);
    case FileKind::kCharacterDevice:
    case FileKind::kOther:  // written in place
      if (const int error = WriteAccess(final_name); error != 0) return Reason(error);
      return {};
    case FileKind::kRegular:
    case FileKind::kMissing:
      break;
  }
  const std::string folder = NameOf(final_path.parent_path());
  switch (KindOf(folder)) {
    case FileKind::kMissing:
      return Reason(ENOENT);
    case FileKind::kDirectory:
      break;
    default:
      return Reason(ENOTDIR);
  }
  if (WriteAccess(folder) == 0) return {};
  // A file that may be written in a folder that takes no new file is written in place.
  if (KindOf(final_name) == FileKind::kRegular && WriteAccess(final_name) == 0) return {};
  return Reason(WriteAccess(folder));
}

Status WriteWholeFile(const std::string& path, const WholeFileContent& content,
                      const WholeFileAbandon& abandon) {
  const fs::path final_path = WhereFileLands(path);
  const std::string final_name = NameOf(final_path);
  const FileKind kind = KindOf(final_name);
  if (kind == FileKind::kDirectory) return Reason(EISDIR);
  if (kind != FileKind::kRegular && kind != FileKind::kMissing) {
    return WriteInPlace(final_name, content);
  }
  const fs::path temporary = TemporaryBeside(final_path);
  const std::string temporary_name = NameOf(temporary);
  if (temporary_name.size() >= sizeof being_written) return Reason(ENAMETOOLONG);
  std::memcpy(being_written, temporary_name.c_str(), temporary_name.size() + 1);
  writing = 1;
  Status written = WriteInPlace(temporary_name, content);
  std::error_code ec;
  bool refused = !written && written.Message() == std::strerror(EACCES);
  bool abandoned = false;
  if (written) {
    abandoned = abandon && abandon();
    if (abandoned) {
      written = Status::Failure("abandoned");
    } else {
      KeepPermissions(final_path, temporary);
      fs::rename(temporary, final_path, ec);
      refused = ec == std::errc::permission_denied;
      if (ec) written = Status::Failure(ec.message());
    }
  }
  if (!written) fs::remove(temporary, ec);
  writing = 0;
  // A folder where no file may be made, around a file that may be written, or a device
  // that the host does not show as one (Wine's /dev/full takes no rename): written in
  // place, as the only way there is.
  if (refused && !abandoned) return WriteInPlace(final_name, content);
  return written;
}

Status WriteWholeFile(const std::string& path, std::string_view text,
                      const WholeFileAbandon& abandon) {
  return WriteWholeFile(
      path,
      [text](std::FILE* file) -> Status {
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
            std::fflush(file) != 0) {
          return Reason(errno);
        }
        return {};
      },
      abandon);
}

Status ReadWholeFile(const std::string& path, std::string& text) {
  const int fd = OpenForReading(path);
  if (fd < 0) return Status::Failure(OpenFailure(path, errno));
  text.clear();
  char chunk[1 << 16];
  int cause = 0;
  for (;;) {
    const int64_t got = ReadSome(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      cause = got < 0 ? errno : 0;
      break;
    }
    text.append(chunk, static_cast<size_t>(got));
  }
  CloseFile(fd);
  if (cause != 0) return Status::Failure(OpenFailure(path, cause));
  return {};
}

const char* WholeFileBeingWritten() {
  return writing != 0 ? being_written : nullptr;
}
