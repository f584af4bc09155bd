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
