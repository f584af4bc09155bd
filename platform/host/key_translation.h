#pragma once
// How host keyboard events (a window's or a web page's) become PC key codes and host
// controls, in plain values so it is tested without a window. Printable characters come from text
// input (so any keyboard layout types what its keys show); every other key comes from its key-down
// event, repeats included. A key that yields a code from its key-down yields none from text input,
// and the reverse.

#include <cstdint>
#include <string_view>
#include <vector>

enum class HostKey : uint8_t {
  kOther,  // anything that types a character, or nothing
  kModifier,
  kLetter,  // `letter` holds 'a'..'z' as the layout places it
  kReturn,
  kKeypadEnter,
  kEscape,
  kBackspace,
  kTab,
  kLeft,
  kRight,
  kUp,
  kDown,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kFunction,  // `number` 1..12
  kKeypad,    // `letter` holds '0'..'9' or '.'
  kPause,
  kPrintScreen,
};

struct HostKeyDown {
  HostKey key = HostKey::kOther;
  char letter = 0;
  int number = 0;
  bool shift = false, ctrl = false, alt = false, num_lock = false;
  bool repeat = false;
};

// What the host does with a key itself; such keys never reach the program. They are keys
// the program never reads: Pause, F11, F12, Print Screen and Alt+Enter, with or without Ctrl.
enum class HostControl : uint8_t {
  kNone,
  kToggleFullscreen,  // Alt+Enter
  kPause,             // Pause: pause, and continue
  kStep,              // F11: one frame forward, then paused
  kToggleFast,        // F12: as fast as possible, and back to x1
  kToggleFour,        // Shift+F12: x4, and back to x1
  kScreenshot,        // Print Screen, Ctrl+Print Screen or Ctrl+F11: the shown page as a PNG
  kToggleMovie,       // Ctrl+F12: start recording a GIF of what is shown, and stop it
};

struct KeyAction {
  enum class Kind : uint8_t { kNothing, kChar, kExtended, kControl };
  Kind kind = Kind::kNothing;
  uint8_t code = 0;  // the character code, or the key code after the 0 of an extended key
  HostControl control = HostControl::kNone;
};

KeyAction TranslateKeyDown(const HostKeyDown& down);

// The character codes typed by one text-input event (UTF-8): ASCII 32..126 as they are,
// the letters and signs of the PC's code page 437 as its codes; anything else is dropped.
std::vector<uint8_t> TranslateText(std::string_view utf8);
