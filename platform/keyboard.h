#pragma once
// Keyboard services: a BIOS-style buffer of keystrokes, read one code at a time.

#include <cstdint>
#include <deque>

// True while a code is waiting, the second code of an extended key included. Never waits.
bool KeyAvailable();
// Waits for a key and returns its code; a key without a character code gives 0 and then,
// at the next call, its key code (75 Left, 77 Right, 83 Delete, ...).
uint8_t ReadKeyCode();
// 'a'..'z' to 'A'..'Z'; every other code unchanged.
uint8_t UpperCase(uint8_t code);

// Extended key codes of the classic PC keyboard.
namespace keycode {
inline constexpr uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
inline constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                         kF8 = 66, kF9 = 67, kF10 = 68;
inline constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                         kDown = 80, kPgDn = 81, kInsert = 82, kDelete = 83;
}  // namespace keycode

// The keystroke buffer the backends fill. Holds 15 keystrokes, as the PC BIOS did;
// a keystroke typed into a full buffer is dropped.
class KeyBuffer {
 public:
  static constexpr int kCapacity = 15;
  // A character key; returns false when the buffer was full.
  bool PushChar(uint8_t code);
  // A key without a character code: reads as 0, then `key_code`.
  bool PushExtended(uint8_t key_code);
  // A keystroke that reads as exactly the one code given, 0 included.
  bool PushCode(uint8_t code);
  bool Available() const { return pending_second_ >= 0 || !strokes_.empty(); }
  // The next code; 0 when nothing waits (callers test Available() first).
  uint8_t Pop();
  void Clear();
  // Codes still to be read, the pending second code included.
  int CodesWaiting() const;

 private:
  struct Stroke {
    uint8_t code;
    uint8_t key_code;
    bool single = false;  // a lone 0 that starts no extended key
  };
  std::deque<Stroke> strokes_;
  int pending_second_ = -1;
};

KeyBuffer& Keys();
