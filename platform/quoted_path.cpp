/*
 * Copies a path into message text one UTF-8 sequence at a time, letting printable ASCII and
 * well-formed sequences through and writing other bytes as escapes.
 */
#include "platform/quoted_path.h"

#include <cstdio>

std::string PrintablePath(const std::string& path, size_t max_bytes) {
  std::string out;
  const auto escape = [&out](unsigned char byte) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    out += text;
  };
  size_t i = 0;
  while (i < path.size()) {
    // Tested only between sequences, so no character is split and the result can pass the limit a
    // little: at 299 of 300 bytes a four-byte escape still fits in, making 303 before the dots.
    if (out.size() >= max_bytes) return out + "...";
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte >= 32 && byte < 127) {
      out += path[i++];
      continue;
    }
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                    : byte >= 0xE0 && byte <= 0xEF ? 3
                    : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                   : 0;
    if (i + length > path.size()) length = 0;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(path[i + k]) & 0xC0) != 0x80) length = 0;
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if (length > 0) {
      const auto second = static_cast<unsigned char>(path[i + 1]);
      if ((byte == 0xE0 && second < 0xA0) || (byte == 0xED && second > 0x9F) ||
          (byte == 0xF0 && second < 0x90) || (byte == 0xF4 && second > 0x8F)) {
        length = 0;
      }
    }
    // U+0080 to U+009F are controls too.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(path[i + 1]) < 0xA0;
    if (length == 0 || c1) {
      // Only this byte is consumed: for C2 85 the escape \xC2 is written, then 85 is met alone and
      // becomes \x85.
      escape(byte);
      ++i;
      continue;
    }
    out.append(path, i, length);
    i += length;
  }
  return out;
}
