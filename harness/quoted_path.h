#pragma once
// A path named in a one-line message: quoted, with control characters and bytes that are
// not UTF-8 escaped (so that a name cannot move the terminal's cursor or end the line),
// and long names cut short.

#include <string>

#include "harness/script.h"

inline std::string QuotedPath(const std::string& path) {
  std::string quoted(1, '\'');
  quoted += PrintablePath(path);
  quoted += '\'';
  return quoted;
}
