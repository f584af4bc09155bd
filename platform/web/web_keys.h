#pragma once
// A browser's KeyboardEvent (its `code`, `key` and modifiers) as a host key.

#include <string_view>

#include "platform/host/key_translation.h"

// Modifier flags as page.js sends them.
inline constexpr int kWebShift = 1, kWebCtrl = 2, kWebAlt = 4, kWebNumLock = 8, kWebRepeat = 16,
                     kWebAltGraph = 32, kWebMeta = 64;

HostKeyDown WebKeyDown(std::string_view code, std::string_view key, int flags);
// Whether the key types `key` as text (one character, no Ctrl, Alt or Meta but AltGr).
bool WebKeyTypes(std::string_view key, int flags);
