#pragma once
// What the host systems spell differently, in one place: POSIX systems and Windows.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

// Standard input, output and error carry bytes unchanged: Windows would otherwise add a CR
// before every LF, and a trace written to standard output would differ from a file's. On
// Windows a windowed program started from a console also writes to that console.
// Called first thing in main.
void UseBinaryStandardStreams();

// The local time of `t`; false when the host cannot tell it.
bool LocalTime(std::time_t t, std::tm& local);

// The size of the open regular file `fd`; false for anything else (a pipe, a device).
bool RegularFileSize(int fd, int64_t& size);
// Reads exactly `size` bytes from `offset` without moving the file position.
bool ReadFileAt(int fd, void* data, size_t size, int64_t offset);
// Cuts the open file `fd` to `size` bytes.
bool TruncateFile(int fd, int64_t size);

// Why opening `path` failed with `error` (an errno value), as the message names it.
// Windows refuses to open a directory as a file with "Permission denied"; the cause is
// named as POSIX systems name it.
std::string OpenFailure(const std::string& path, int error);

// File names are UTF-8 text everywhere in the program; these turn one into the file
// system's path and back. (On Windows a plain string would be read in the C library's
// code page, not in UTF-8.)
std::filesystem::path PathOf(const std::string& utf8);
std::string NameOf(const std::filesystem::path& path);

// Files by descriptor, always in binary mode. Each returns -1 (or false) with errno set.
// OpenForWriting creates the file or opens it as it is, its content kept (the caller cuts
// it when it first writes, so a run refused after the open leaves it as it was), and opens
// it for reading too where that is allowed (so a failed output can be cut back to whole
// lines).
int OpenForWriting(const std::string& path);
int OpenForReading(const std::string& path);
int64_t ReadSome(int fd, void* data, size_t size);
int64_t WriteSome(int fd, const void* data, size_t size);
bool CloseFile(int fd);
bool IsOpenFile(int fd);
constexpr int kStandardInput = 0, kStandardOutput = 1, kStandardError = 2;

// What a name or an open file is, for the checks made on the runner's files before a run.
enum class FileKind : uint8_t { kMissing, kRegular, kDirectory, kCharacterDevice, kOther };
FileKind KindOf(const std::string& path);
FileKind KindOfOpenFile(int fd);
// A text that every name of one existing file shares: its device and inode (on Windows,
// which has no inodes, its canonical path).
std::string FileKey(const std::string& path);
std::string OpenFileKey(int fd);
// 0 when `path` may be written (or, for a directory, written into), else the errno value.
int WriteAccess(const std::string& path);

int ProcessId();

// For a signal handler, which may call nothing else: removes a file, writes to standard
// error, ends the process.
void RemoveFileAtOnce(const char* path);
void SayAtOnce(const char* text, size_t size);
[[noreturn]] void ExitAtOnce(int code);

// The signals that ask a program to stop (SIGINT, SIGTERM, and where the host has them
// SIGHUP and SIGQUIT, or SIGBREAK), each sent to `handler`. With `restart_calls` a read
// or write under way goes on after the handler; without, it fails with EINTR.
void CatchStopSignals(void (*handler)(int), bool restart_calls);
// "SIGINT", or "" for a signal that is not a stop signal.
const char* StopSignalName(int signal_number);
