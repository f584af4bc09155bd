#include "tools/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/host.h"

namespace {

// After a failed write, what reached a regular file may end inside a line; the file is
// cut back to its last whole line, so that every line left in it can still be read.
void CutToWholeLines(int fd) {
  int64_t end = 0;
  if (!RegularFileSize(fd, end)) return;
  char chunk[4096];
  while (end > 0) {
    const int64_t from =
        end > static_cast<int64_t>(sizeof chunk) ? end - static_cast<int64_t>(sizeof chunk) : 0;
    if (!ReadFileAt(fd, chunk, static_cast<size_t>(end - from), from)) return;
    for (int64_t i = end - from; i-- > 0;) {
      if (chunk[i] == '\n') {
        TruncateFile(fd, from + i + 1);
        return;
      }
    }
    end = from;
  }
  TruncateFile(fd, 0);
}

}  // namespace

OutputFile::~OutputFile() {
  Close();
}

bool OutputFile::Open(const std::string& path, const std::string& what) {
  path_ = path;
  what_ = what;
  if (path == "-") {
    // Standard output keeps its own buffer: it outlives this object.
    file_ = stdout;
    is_stdout_ = true;
    return true;
  }
  // Opened for reading too, so a failed file can be cut back to whole lines; a file that
  // may only be written is written all the same.
  file_ = std::fopen(path.c_str(), "w+b");
  if (file_ == nullptr && errno == EACCES) file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    const int cause = errno;
    error_ = what_ + ": cannot open '" + path_ + "': " + OpenFailure(path_, cause);
    return false;
  }
  buffer_.resize(1 << 16);
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  return true;
}

bool OutputFile::Write(std::string_view text) {
  if (file_ == nullptr || !error_.empty()) return false;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    Fail("write");
    return false;
  }
  return true;
}

bool OutputFile::Close() {
  if (file_ == nullptr) return error_.empty();
  // The descriptor outlives the stream, whose last attempts to write come at its close.
  const int kept = is_stdout_ ? -1 : dup(fileno(file_));
  errno = 0;
  if (std::fflush(file_) != 0 && error_.empty()) Fail("write");
  if (!is_stdout_ && std::fclose(file_) != 0 && error_.empty()) Fail("write");
  file_ = nullptr;
  if (kept >= 0) {
    if (!error_.empty()) CutToWholeLines(kept);
    close(kept);
  }
  return error_.empty();
}

void OutputFile::Fail(const char* verb) {
  const int cause = errno;
  error_ = what_ + ": cannot " + verb + " '" + path_ +
           "': " + (cause != 0 ? std::strerror(cause) : "unknown error");
}
