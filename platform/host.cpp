/*
 * Implements the same small set of host services twice, once for Windows and once for POSIX, with
 * the preprocessor choosing one. The functions share no state and report failure through their
 * result. File functions work on descriptors the caller has opened and leave them open.
 */
#include "platform/host.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#else
#include <unistd.h>
#endif

#ifdef _WIN32

void UseBinaryStandardStreams() {
  // A windowed program started from a console is given no standard streams; its messages
  // go to that console. (Started from the desktop there is none to attach to.)
  if (GetStdHandle(STD_ERROR_HANDLE) == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (std::freopen("CONOUT$", "w", stdout) == nullptr) return;
    if (std::freopen("CONOUT$", "w", stderr) == nullptr) return;
  }
  // Comes after freopen, which opens the streams anew in the default mode and would undo an
  // earlier setting.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool LocalTime(std::time_t t, std::tm& local) {
  return localtime_s(&local, &t) == 0;
}

bool RegularFileSize(int fd, int64_t& size) {
  struct _stat64 status;
  // `size` is left untouched when the answer is false.
  if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return false;
  size = status.st_size;
  return true;
}

// Windows has no pread: the position is moved and put back, which is the same for the
// one thread that uses the descriptor.
bool ReadFileAt(int fd, void* data, size_t size, int64_t offset) {
  const int64_t was = _lseeki64(fd, 0, SEEK_CUR);
  if (was < 0 || _lseeki64(fd, offset, SEEK_SET) != offset) return false;
  auto* bytes = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    // _read returns an int, so one call asks for at most 1 GiB; a 3 GiB read takes at least three
    // rounds.
    const unsigned part = static_cast<unsigned>(std::min<size_t>(size - got, 1u << 30));
    const int n = _read(fd, bytes + got, part);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // The seek back stands first in the condition, so the position is restored after a short read
  // too.
  return _lseeki64(fd, was, SEEK_SET) == was && got == size;
}

bool TruncateFile(int fd, int64_t size) {
  return _chsize_s(fd, size) == 0;
}

std::filesystem::path PathOf(const std::string& utf8) {
  // A path built from char8_t text is converted from UTF-8, whatever the code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string NameOf(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string OpenFailure(const std::string& path, int error) {
  std::error_code ec;
  // With `ec` the question cannot throw over a file system error; if it fails, the original error
  // is reported.
  if (error == EACCES && std::filesystem::is_directory(PathOf(path), ec)) error = EISDIR;
  return std::strerror(error);
}

#else

void UseBinaryStandardStreams() {}

bool LocalTime(std::time_t t, std::tm& local) {
  return localtime_r(&t, &local) != nullptr;
}

bool RegularFileSize(int fd, int64_t& size) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  size = status.st_size;
  return true;
}

bool ReadFileAt(int fd, void* data, size_t size, int64_t offset) {
  auto* bytes = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    // pread may return fewer bytes than asked, so each round goes on at offset + got. A result of
    // 0 means the file ended before `size` bytes, which counts as failure.
    const ssize_t n = pread(fd, bytes + got, size - got, static_cast<off_t>(offset + got));
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool TruncateFile(int fd, int64_t size) {
  return ftruncate(fd, static_cast<off_t>(size)) == 0;
}

std::string OpenFailure(const std::string&, int error) {
  return std::strerror(error);
}

std::filesystem::path PathOf(const std::string& utf8) {
  // POSIX paths are plain bytes, so the UTF-8 text passes through unchanged, here and in NameOf.
  return std::filesystem::path(utf8);
}

std::string NameOf(const std::filesystem::path& path) {
  return path.string();
}

#endif
