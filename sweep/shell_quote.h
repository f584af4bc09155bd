#pragma once
// Words for a POSIX shell: each printed so that sh reads it back as exactly itself.

#include <string>
#include <string_view>
#include <vector>

// Left bare when it holds only characters that sh never treats specially; otherwise in
// single quotes, each ' written as '\''.
std::string ShellWord(std::string_view word);
std::string ShellLine(const std::vector<std::string>& words);
