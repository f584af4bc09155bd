#include "tools/output_file.h"

#include <cerrno>
#include <cstring>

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
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    Fail("open");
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
  errno = 0;
  if (std::fflush(file_) != 0 && error_.empty()) Fail("write");
  if (!is_stdout_ && std::fclose(file_) != 0 && error_.empty()) Fail("write");
  file_ = nullptr;
  return error_.empty();
}

void OutputFile::Fail(const char* verb) {
  const int cause = errno;
  error_ = what_ + ": cannot " + verb + " '" + path_ +
           "': " + (cause != 0 ? std::strerror(cause) : "unknown error");
}
