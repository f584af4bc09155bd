#pragma once
// The input script of the headless runner: its events, grouped into gated blocks.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

enum class EventKind : uint8_t { kKey, kClick, kHold, kRelease, kScreenshot };

// How a key event enters the keystroke buffer.
enum class KeyForm : uint8_t {
  kChar,      // one character code
  kExtended,  // 0, then the key code
  kCode,      // exactly the one code given, 0 included
};

struct ScriptEvent {
  EventKind kind = EventKind::kKey;
  KeyForm form = KeyForm::kChar;
  uint8_t code = 0;      // key: the character, key code or lone code
  uint16_t buttons = 0;  // click: its one button; hold: the held set (mouse-driver bits)
  int32_t x = 0, y = 0;  // click and hold
  int32_t line = 0;      // script line it came from
  std::string path;      // screenshot
};

enum class GateKind : uint8_t { kSetup, kFrame };

struct ScriptBlock {
  GateKind gate = GateKind::kSetup;
  int64_t frame = 0;  // kFrame: the first frame number at which the block may open
  std::vector<ScriptEvent> events;
};

struct Script {
  std::vector<ScriptBlock> blocks;  // in order; blocks without events are left out
  // The text of each line that holds an event, for messages: line number and a short excerpt.
  std::vector<std::pair<int32_t, std::string>> excerpts;

  // A short printable form of the given line, or "" when it holds no event.
  std::string Excerpt(int32_t line) const;
};

struct ScriptError {
  int32_t line = 0;
  std::string message;  // e.g. "unknown key 'ENTR'"
};

// Reads a whole script. Returns false and fills `error` at the first bad line.
bool ParseScript(std::istream& in, Script& script, ScriptError& error);

// The default when no script is given: the evolution starts with the default settings.
Script DefaultScript();

// `text` made safe for a one-line message: control and non-ASCII bytes as \xNN, long
// texts cut short with "...".
std::string Printable(const std::string& text, size_t max_chars = 40);
