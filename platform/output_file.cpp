#include "platform/output_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(EVOFIELD_HAVE_ZSTD)
#include <zstd.h>
#endif

#include "platform/quoted_path.h"
#include "platform/system.h"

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

bool IsCompressedPath(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".zst") == 0;
}

bool CompressionAvailable() {
#if defined(EVOFIELD_HAVE_ZSTD)
  return true;
#else
  return false;
#endif
}

OutputFile::~OutputFile() {
  Close();
}

bool OutputFile::Open(const std::string& path, const std::string& what) {
  path_ = path;
  what_ = what;
  buffer_.reserve(kBufferSize);
  if (path == "-") {
    // A closed standard output is said at once: any file opened later would take its
    // number and receive these lines.
    if (!IsOpenFile(kStandardOutput)) {
      Fail("write", EBADF);
      return false;
    }
    fd_ = kStandardOutput;
    is_stdout_ = true;
    return true;
  }
  // Opened for reading too, so a failed file can be cut back to whole lines; a file that
  // may only be written is written all the same.
  if (IsCompressedPath(path) && !CompressionAvailable()) {
    error_ = what_ + ": cannot write " + QuotedPath(path_) +
             ": this build writes no zstd-compressed files";
    return false;
  }
  made_ = KindOf(path) == FileKind::kMissing;
  fd_ = OpenForWriting(path);
  if (fd_ < 0) {
    const int cause = errno;
    error_ = what_ + ": cannot open " + QuotedPath(path_) + ": " + OpenFailure(path_, cause);
    return false;
  }
#if defined(EVOFIELD_HAVE_ZSTD)
  if (IsCompressedPath(path)) {
    compressor_ = ZSTD_createCCtx();
    buffer_.reserve(kCompressedChunk + kBufferSize);
  }
#endif
  return true;
}

bool OutputFile::Write(std::string_view text) {
  if (fd_ < 0 || !error_.empty()) return false;
  buffer_.append(text);
  if (buffer_.size() < (Compressing() ? kCompressedChunk : kBufferSize)) return true;
  const size_t last_newline = buffer_.rfind('\n');
  return last_newline == std::string::npos || WriteOut(last_newline + 1);
}

bool OutputFile::Replace() {
  if (replaced_) return true;
  replaced_ = true;
  int64_t size = 0;
  if (is_stdout_ || !RegularFileSize(fd_, size) || size == 0) return true;
  if (TruncateFile(fd_, 0)) return true;
  Fail("write", errno);
  buffer_.clear();
  return false;
}

bool OutputFile::WriteBytes(const char* data, size_t count) {
  if (!Replace()) return false;
  size_t done = 0;
  while (done < count) {
    const int64_t wrote = WriteSome(fd_, data + done, count - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      Fail("write", wrote < 0 ? errno : ENOSPC);
      buffer_.clear();
      if (Compressing()) {
        TruncateFile(fd_, committed_);
      } else if (!is_stdout_) {
        CutToWholeLines(fd_);
      }
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

bool OutputFile::WriteOut(size_t count) {
#if defined(EVOFIELD_HAVE_ZSTD)
  if (Compressing()) {
    // One whole zstd frame for these lines.
    compressed_.resize(ZSTD_compressBound(count));
    const size_t size = ZSTD_compress2(static_cast<ZSTD_CCtx*>(compressor_), compressed_.data(),
                                       compressed_.size(), buffer_.data(), count);
    if (ZSTD_isError(size)) {
      error_ = what_ + ": cannot compress " + QuotedPath(path_) + ": " + ZSTD_getErrorName(size);
      buffer_.clear();
      return false;
    }
    if (!WriteBytes(compressed_.data(), size)) return false;
    committed_ += static_cast<int64_t>(size);
    buffer_.erase(0, count);
    return true;
  }
#endif
  if (!WriteBytes(buffer_.data(), count)) return false;
  buffer_.erase(0, count);
  return true;
}

bool OutputFile::Flush() {
  if (fd_ < 0 || !error_.empty()) return error_.empty();
  const size_t last_newline = buffer_.rfind('\n');
  return last_newline == std::string::npos || WriteOut(last_newline + 1);
}

bool OutputFile::Close() {
  if (fd_ < 0) return error_.empty();
  Flush();
  // What is left holds no line end; it cannot be more than a line cut short by the
  // caller, and it goes out as it is.
  if (error_.empty() && !buffer_.empty()) WriteOut(buffer_.size());
  if (error_.empty()) Replace();
  if (!is_stdout_ && !CloseFile(fd_) && error_.empty()) Fail("write", errno);
  fd_ = -1;
#if defined(EVOFIELD_HAVE_ZSTD)
  ZSTD_freeCCtx(static_cast<ZSTD_CCtx*>(compressor_));
#endif
  compressor_ = nullptr;
  return error_.empty();
}

void OutputFile::Discard() {
  if (fd_ >= 0 && !is_stdout_) CloseFile(fd_);
  if (fd_ >= 0 && made_ && !replaced_) {
    std::error_code ec;
    std::filesystem::remove(PathOf(path_), ec);
  }
  fd_ = -1;
  buffer_.clear();
#if defined(EVOFIELD_HAVE_ZSTD)
  ZSTD_freeCCtx(static_cast<ZSTD_CCtx*>(compressor_));
#endif
  compressor_ = nullptr;
}

void OutputFile::Fail(const char* verb, int cause) {
  error_ = what_ + ": cannot " + verb + " " + QuotedPath(path_) + ": " +
           std::strerror(cause != 0 ? cause : EIO);
}
