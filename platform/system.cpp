/*
 * Carries out the program's file, clock, process and stop-signal work twice over, once with the
 * Windows C runtime and once with POSIX calls; the compiler takes one half. Names come in as
 * UTF-8: on Windows they pass through PathOf to the wide-character calls, on POSIX their bytes go
 * to the system unchanged. Opening yields a plain descriptor, which the reading, writing,
 * measuring and closing functions take. Failures come back as return values, with nothing retried
 * except a refused read-and-write open. The one variable kept between calls is the Windows stop
 * handler, which must be set before its signals are caught.
 */
#include "platform/system.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#else
#include <fcntl.h>
#include <signal.h>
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
  // Set after the reopening above, because a stream freshly opened with plain "w" is in text mode
  // by default.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool LocalTime(std::time_t t, std::tm& local) {
  // The Windows function takes the result first and returns an error number, so 0 is success.
  return localtime_s(&local, &t) == 0;
}

bool RegularFileSize(int fd, int64_t& size) {
  struct _stat64 status;
  if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return false;
  size = status.st_size;
  return true;
}

// Windows has no pread: the position is moved and put back, which is the same for the
// one thread that uses the descriptor.
bool ReadFileAt(int fd, void* data, size_t size, int64_t offset) {
  // Moving by 0 from the current place only reports the position; it fails on a pipe, which cannot
  // be read this way.
  const int64_t was = _lseeki64(fd, 0, SEEK_CUR);
  if (was < 0 || _lseeki64(fd, offset, SEEK_SET) != offset) return false;
  auto* bytes = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    // _read takes an unsigned count but returns an int, so a request is split into parts of at
    // most 1 GiB: 2.5 GiB goes as 1, 1 and 0.5.
    const unsigned part = static_cast<unsigned>(std::min<size_t>(size - got, 1u << 30));
    const int n = _read(fd, bytes + got, part);
    // End of file (0) and an error (-1) both leave the loop rather than the function, so that the
    // position is still put back.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return _lseeki64(fd, was, SEEK_SET) == was && got == size;
}

bool TruncateFile(int fd, int64_t size) {
  return _chsize_s(fd, size) == 0;
}

std::filesystem::path PathOf(const std::string& utf8) {
  // The char8_t string is what tells the path class that the bytes are UTF-8.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string NameOf(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string OpenFailure(const std::string& path, int error) {
  std::error_code ec;
  // The error_code form keeps a failed directory check from throwing; the original error is then
  // reported.
  if (error == EACCES && std::filesystem::is_directory(PathOf(path), ec)) error = EISDIR;
  return std::strerror(error);
}

int OpenForWriting(const std::string& path) {
  const std::wstring name = PathOf(path).wstring();
  const int flags = _O_CREAT | _O_BINARY | _O_NOINHERIT;
  int fd = _wopen(name.c_str(), _O_RDWR | flags, _S_IREAD | _S_IWRITE);
  // The second try serves a file that may be written but not read. Other errors are returned from
  // the first try.
  if (fd < 0 && errno == EACCES) fd = _wopen(name.c_str(), _O_WRONLY | flags, _S_IREAD | _S_IWRITE);
  return fd;
}

int OpenForReading(const std::string& path) {
  return _wopen(PathOf(path).wstring().c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int64_t ReadSome(int fd, void* data, size_t size) {
  // May read less than asked, and never more than 1 GiB a call; the caller must go by the returned
  // count.
  return _read(fd, data, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
}

int64_t WriteSome(int fd, const void* data, size_t size) {
  return _write(fd, data, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
}

bool CloseFile(int fd) {
  return _close(fd) == 0;
}

bool IsOpenFile(int fd) {
  return _get_osfhandle(fd) != -1;
}

namespace {
FileKind KindOfMode(unsigned mode) {
  switch (mode & _S_IFMT) {
    case _S_IFREG:
      return FileKind::kRegular;
    case _S_IFDIR:
      return FileKind::kDirectory;
    case _S_IFCHR:
      return FileKind::kCharacterDevice;
    default:
      return FileKind::kOther;
  }
}
}  // namespace

FileKind KindOf(const std::string& path) {
  struct _stat64 status;
  // Every failed lookup counts as missing, not just a name that does not exist.
  if (_wstat64(PathOf(path).wstring().c_str(), &status) != 0) return FileKind::kMissing;
  return KindOfMode(status.st_mode);
}

FileKind KindOfOpenFile(int fd) {
  struct _stat64 status;
  if (_fstat64(fd, &status) != 0) return FileKind::kMissing;
  return KindOfMode(status.st_mode);
}

std::string FileKey(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(PathOf(path), ec);
  // A path that cannot be resolved, such as one not yet created, is keyed by its name as given.
  std::string key = NameOf(ec ? PathOf(path) : canonical);
  // Lower case makes names that differ only in case share a key. The unsigned char matters:
  // tolower is undefined for negative values other than EOF.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

std::string OpenFileKey(int fd) {
  return "open file " + std::to_string(fd);
}

int WriteAccess(const std::string& path) {
  return _waccess(PathOf(path).wstring().c_str(), 2) == 0 ? 0 : errno;
}

int ProcessId() {
  return _getpid();
}

void RemoveFileAtOnce(const char* path) {
  _unlink(path);
}

void SayAtOnce(const char* text, size_t size) {
  _write(kStandardError, text, static_cast<unsigned>(size));
}

void ExitAtOnce(int code) {
  _exit(code);
}

namespace {
void (*stop_handler)(int) = nullptr;
// Windows puts a handler back to the default before it runs: it is set again each time.
void OnStopSignal(int signal_number) {
  // Set again before the handler runs, so that a second signal meanwhile does not meet the default
  // action and end the process.
  std::signal(signal_number, OnStopSignal);
  stop_handler(signal_number);
}
}  // namespace

void CatchStopSignals(void (*handler)(int), bool) {
  // Stored before the first signal is caught: OnStopSignal calls through this pointer without
  // checking it for null.
  stop_handler = handler;
  for (const int signal_number : {SIGINT, SIGTERM, SIGBREAK})
    std::signal(signal_number, OnStopSignal);
}

const char* StopSignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGBREAK:
      return "SIGBREAK";
    default:
      return "";
  }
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
    // pread takes its own offset and leaves the file position alone. It may return less than
    // asked, hence the loop.
    const ssize_t n = pread(fd, bytes + got, size - got, static_cast<off_t>(offset + got));
    // With 100 bytes wanted at offset 950 of a 1000-byte file, the first call gives 50, the next
    // 0, and the result is false with half the buffer filled.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool TruncateFile(int fd, int64_t size) {
  return ftruncate(fd, static_cast<off_t>(size)) == 0;
}

// The path is not needed here, since POSIX already reports EISDIR for a directory opened for
// writing.
std::string OpenFailure(const std::string&, int error) {
  return std::strerror(error);
}

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(utf8);
}

std::string NameOf(const std::filesystem::path& path) {
  return path.string();
}

int OpenForWriting(const std::string& path) {
  const int flags = O_CREAT | O_CLOEXEC;
  // The process's umask takes bits off 0666 when the file is created. O_CLOEXEC closes the
  // descriptor in programs started by exec.
  int fd = open(path.c_str(), O_RDWR | flags, 0666);
  if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | flags, 0666);
  return fd;
}

int OpenForReading(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int64_t ReadSome(int fd, void* data, size_t size) {
  return read(fd, data, size);
}

int64_t WriteSome(int fd, const void* data, size_t size) {
  return write(fd, data, size);
}

bool CloseFile(int fd) {
  return close(fd) == 0;
}

bool IsOpenFile(int fd) {
  // Reading the descriptor's flags changes nothing and fails when the number is not open.
  return fcntl(fd, F_GETFD) != -1;
}

namespace {
FileKind KindOfStatus(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(status.st_mode)) return FileKind::kDirectory;
  if (S_ISCHR(status.st_mode)) return FileKind::kCharacterDevice;
  return FileKind::kOther;
}
std::string KeyOfStatus(const struct stat& status) {
  // Inode numbers are unique only within one device, so both go in. The colon keeps 1 and 23 apart
  // from 12 and 3.
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}
}  // namespace

FileKind KindOf(const std::string& path) {
  struct stat status;
  // stat follows symbolic links, so a link is judged by its target and a dangling one is missing.
  return stat(path.c_str(), &status) == 0 ? KindOfStatus(status) : FileKind::kMissing;
}

FileKind KindOfOpenFile(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 ? KindOfStatus(status) : FileKind::kMissing;
}

std::string FileKey(const std::string& path) {
  struct stat status;
  // A failed lookup gives an empty key, so two empty keys do not show that two names mean one
  // file.
  return stat(path.c_str(), &status) == 0 ? KeyOfStatus(status) : std::string();
}

std::string OpenFileKey(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 ? KeyOfStatus(status) : std::string();
}

int WriteAccess(const std::string& path) {
  return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

int ProcessId() {
  return static_cast<int>(getpid());
}

void RemoveFileAtOnce(const char* path) {
  unlink(path);
}

void SayAtOnce(const char* text, size_t size) {
  // Goes straight to the descriptor, past the stdio buffers, which a signal handler must not
  // touch.
  const ssize_t said = write(kStandardError, text, size);
  (void)said;  // nothing more can be done about it
}

void ExitAtOnce(int code) {
  // Skips atexit handlers and the flushing of stdio buffers, neither of which may run inside a
  // signal handler.
  _exit(code);
}

void CatchStopSignals(void (*handler)(int), bool restart_calls) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  const int caught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  // One handler at a time: a second signal waits until the first is noted.
  for (const int signal_number : caught) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = restart_calls ? SA_RESTART : 0;
  // Unlike on Windows, the handler stays installed after it runs, so nothing has to set it again.
  for (const int signal_number : caught) sigaction(signal_number, &action, nullptr);
}

// The names are string literals: nothing is allocated, and the caller must not free them.
const char* StopSignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "";
  }
}

#endif
