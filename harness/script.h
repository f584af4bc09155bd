#pragma once
// The input script of the headless runner: its events, grouped into gated blocks.
//
// A script is kept as a compact list of events (no text of its lines), so that even a
// script of millions of lines costs a few bytes a line; it is read line by line as it
// arrives and refused at its first bad line, before anything runs.

#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class EventKind : uint8_t { kKey, kClick, kHold, kRelease, kScreenshot };

// How a key event enters the keystroke buffer.
enum class KeyForm : uint8_t {
  kChar,      // one character code
  kExtended,  // 0, then the key code
  kCode,      // exactly the one code given, 0 included
};

// Twelve bytes: a script of millions of lines must fit where its text would.
struct ScriptEvent {
  EventKind kind = EventKind::kKey;
  KeyForm form = KeyForm::kChar;
  uint8_t code = 0;      // key: the character, key code or lone code
  uint8_t buttons = 0;   // click: its one button; hold: the held set (mouse-driver bits)
  int16_t x = 0, y = 0;  // click and hold: the script's coordinates are 16-bit
  int32_t line = 0;      // script line it came from (a screenshot's file is found by it)
};

enum class GateKind : uint8_t { kSetup, kFrame };

struct ScriptBlock {
  GateKind gate = GateKind::kSetup;
  int64_t frame = 0;   // kFrame: the first frame number at which the block may open
  uint32_t first = 0;  // its events: Script::events[first, first + count)
  uint32_t count = 0;
};

struct Script {
  std::vector<ScriptEvent> events;  // every event, in order
  std::vector<ScriptBlock> blocks;  // in order; blocks without events are left out
  // The file of each screenshot, by its line (one screenshot a line), in order.
  std::vector<std::pair<int32_t, std::string>> screenshots;

  // Building, in the script's order. The events before the first gate wait for the first
  // setup screen; a gate that follows a gate takes the place of the one before, whose
  // block stayed empty.
  void AddGate(GateKind gate, int64_t frame = 0);
  void AddEvent(const ScriptEvent& event);
  void AddScreenshot(std::string path, int32_t line);
  // Drops a last block left empty; call once the last event has been added.
  void Close();

  std::span<const ScriptEvent> EventsOf(const ScriptBlock& block) const {
    return {events.data() + block.first, block.count};
  }
  // The file of a screenshot event.
  const std::string& PathOf(const ScriptEvent& event) const;
  // A short printable form of the given line, written again from its events (so a
  // `click 1 2 L` reads "click 1 2"), or "" when it holds no event.
  std::string Excerpt(int32_t line) const;
};

struct ScriptError {
  int32_t line = 0;
  std::string message;  // e.g. "unknown key 'ENTR'"
};

// Reads a script as its text arrives, a piece at a time. Lines end with LF, CR LF or
// CR; a UTF-8 byte order mark at the very start is passed over.
class ScriptReader {
 public:
  // The longest line, without its comment, that is read (a comment may be of any length:
  // it is passed over, not kept).
  static constexpr size_t kMaxLineLength = size_t{1} << 20;

  // Takes the next piece of the text; false from the first bad line on (see Error).
  bool Feed(std::string_view text);
  // The text is over: reads its last line. False if a line was bad.
  bool Finish();
  const ScriptError& Error() const { return error_; }
  int32_t LinesRead() const { return line_; }
  // The script read so far; after Finish, the whole script.
  Script& Result() { return script_; }

 private:
  bool EndLine();
  bool Fail(std::string message);

  Script script_;
  ScriptError error_;
  bool failed_ = false;
  int32_t line_ = 0;  // lines ended so far
  int64_t last_frame_gate_ = 0;
  std::string text_;  // the line being read, up to its comment
  bool in_comment_ = false;
  bool after_cr_ = false;  // a CR ended the last line: an LF right after it is its end too
};

// Reads a whole script. Returns false and fills `error` at the first bad line.
bool ParseScript(std::istream& in, Script& script, ScriptError& error);

// The default when no script is given: the evolution starts with the default settings.
Script DefaultScript();

// `text` made safe for a one-line message: control and non-ASCII bytes as \xNN, long
// texts cut short with "...".
std::string Printable(const std::string& text, size_t max_chars = 40);
