#pragma once
// A path named in a one-line message: quoted, with control characters and bytes that are
// not UTF-8 escaped (so that a name cannot move the terminal's cursor or end the line),
// and long names cut short.

#include <cstddef>
#include <string>

// A file name made safe for a one-line message: letters of every script stay as they are
// (valid UTF-8), but control characters (C0, DEL, C1) and bytes that are not UTF-8 are
// written as \xNN, so a name can neither move a terminal's cursor nor end the line.
std::string PrintablePath(const std::string& path, size_t max_bytes = 300);

inline std::string QuotedPath(const std::string& path) {
  std::string quoted(1, '\'');
  quoted += PrintablePath(path);
  quoted += '\'';
  return quoted;
}
