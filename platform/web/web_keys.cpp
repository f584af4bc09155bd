/*
 * Turns one key event of the browser into the host key that the shared key code understands, and
 * decides separately whether the event also types a character. WebKeyDown sorts by the key's place
 * in three steps, function keys, letters, then the table of named keys, and the first step that
 * fits returns. WebKeyTypes looks at the produced text and the modifiers, never at the place.
 * Neither keeps any state, so they may be called in either order.
 */
#include "platform/web/web_keys.h"

namespace {

struct NamedKey {
  std::string_view code;  // KeyboardEvent.code: the key's place, whatever the layout
  HostKey key;
  char letter;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", HostKey::kReturn, 0},
    {"NumpadEnter", HostKey::kKeypadEnter, 0},
    {"Escape", HostKey::kEscape, 0},
    {"Backspace", HostKey::kBackspace, 0},
    {"Tab", HostKey::kTab, 0},
    {"ArrowLeft", HostKey::kLeft, 0},
    {"ArrowRight", HostKey::kRight, 0},
    {"ArrowUp", HostKey::kUp, 0},
    {"ArrowDown", HostKey::kDown, 0},
    {"Home", HostKey::kHome, 0},
    {"End", HostKey::kEnd, 0},
    {"PageUp", HostKey::kPageUp, 0},
    {"PageDown", HostKey::kPageDown, 0},
    {"Insert", HostKey::kInsert, 0},
    {"Delete", HostKey::kDelete, 0},
    {"Pause", HostKey::kPause, 0},
    {"Numpad0", HostKey::kKeypad, '0'},
    {"Numpad1", HostKey::kKeypad, '1'},
    {"Numpad2", HostKey::kKeypad, '2'},
    {"Numpad3", HostKey::kKeypad, '3'},
    {"Numpad4", HostKey::kKeypad, '4'},
    {"Numpad5", HostKey::kKeypad, '5'},
    {"Numpad6", HostKey::kKeypad, '6'},
    {"Numpad7", HostKey::kKeypad, '7'},
    {"Numpad8", HostKey::kKeypad, '8'},
    {"Numpad9", HostKey::kKeypad, '9'},
    {"NumpadDecimal", HostKey::kKeypad, '.'},
    {"ShiftLeft", HostKey::kModifier, 0},
    {"ShiftRight", HostKey::kModifier, 0},
    {"ControlLeft", HostKey::kModifier, 0},
    {"ControlRight", HostKey::kModifier, 0},
    {"AltLeft", HostKey::kModifier, 0},
    {"AltRight", HostKey::kModifier, 0},
    {"MetaLeft", HostKey::kModifier, 0},
    {"MetaRight", HostKey::kModifier, 0},
    {"CapsLock", HostKey::kModifier, 0},
    {"NumLock", HostKey::kModifier, 0},
    {"ScrollLock", HostKey::kModifier, 0},
};

}  // namespace

HostKeyDown WebKeyDown(std::string_view code, std::string_view key, int flags) {
  HostKeyDown down;
  down.shift = (flags & kWebShift) != 0;
  down.ctrl = (flags & kWebCtrl) != 0;
  down.alt = (flags & kWebAlt) != 0;
  down.num_lock = (flags & kWebNumLock) != 0;
  down.repeat = (flags & kWebRepeat) != 0;
  // F11, F12 and Print Screen stay the browser's: the page has buttons for its controls.
  if (code.size() >= 2 && code[0] == 'F' && code.size() <= 3) {
    // Two digits at most reach this loop, so the number stays within 0 to 99. "F5" gives 5 and is
    // taken; "F12" gives 12 and returns with the key left at its default.
    int number = 0;
    for (char c : code.substr(1)) {
      if (c < '0' || c > '9') return down;
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 10) {
      down.key = HostKey::kFunction;
      down.number = number;
    }
    return down;
  }
  // Ctrl+letter by the key's place, so layouts without Latin letters still give it.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    down.key = HostKey::kLetter;
    down.letter = static_cast<char>(code[3] - 'A' + 'a');
    // A Latin letter from the layout wins over the place: "KeyQ" with key "a", as on a French
    // keyboard, gives 'a'. A Cyrillic letter is two bytes long, so the place's 'q' stays.
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') down.letter = key[0];
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
      down.letter = static_cast<char>(key[0] - 'A' + 'a');
    return down;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (named.code == code) {
      down.key = named.key;
      down.letter = named.letter;
      // The keypad types digits when Num Lock is on; the browser says so by its `key`.
      if (named.key == HostKey::kKeypad) down.num_lock = key.size() == 1;
      return down;
    }
  }
  return down;
}

bool WebKeyTypes(std::string_view key, int flags) {
  // AltGr can be reported together with Ctrl and Alt, so its flag lifts both refusals; otherwise
  // characters typed with it would be lost.
  if ((flags & (kWebCtrl | kWebMeta)) != 0 && (flags & kWebAltGraph) == 0) return false;
  if ((flags & kWebAlt) != 0 && (flags & kWebAltGraph) == 0) return false;
  if (key.empty()) return false;
  // One character: one UTF-8 code point (named keys such as "Enter" are longer words).
  const auto lead = static_cast<unsigned char>(key[0]);
  // The lead byte tells how long the character must be. "é" begins with 0xC3, so 2 bytes are
  // expected and found; "Enter" begins with an ASCII byte, so 1 is expected but 5 are found, and
  // it types nothing.
  const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
  return key.size() == length;
}
