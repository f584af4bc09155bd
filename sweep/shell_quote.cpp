/*
 * Quotes words for sh and joins them with spaces.
 */
#include "sweep/shell_quote.h"

std::string ShellWord(std::string_view word) {
  // An empty word must be quoted, or sh would drop it.
  bool bare = !word.empty();
  for (const char c : word) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',' ||
                      c == ':' || c == '@' || c == '%';
    if (!safe) bare = false;
  }
  if (bare) return std::string(word);
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string ShellLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    // ShellWord never returns an empty string, so only the first word goes without a space.
    if (!line.empty()) line += ' ';
    line += ShellWord(word);
  }
  return line;
}
