/*
 * Turns script text into events grouped in gated blocks, and writes single lines back as text for
 * messages. ScriptReader::Feed gathers characters into a line, EndLine splits it into words, and
 * LineReader checks them and adds events, screenshots or gates to the Script. A complaint travels
 * up as a non-empty string to Fail, after which Feed and Finish keep returning false. Finish has
 * to follow the last Feed, because it reads a last line without a line end and drops an empty last
 * block. Events must be added in line order, since Excerpt and PathOf find them by binary search.
 */
#include "harness/script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace {

// CR and LF are not listed because Feed takes them as line ends before a line is split.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Visible ASCII other than the comment sign: what a key or a typed text may hold.
bool IsKeyChar(char c) {
  return c > ' ' && c < 127 && c != '#';
}

// Changes ASCII letters alone, so the result does not depend on the locale and other bytes pass
// through as they are.
std::string Upper(std::string_view word) {
  std::string out(word);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The words are views into `text`, so its characters must outlive them. A blank text gives no
// words.
std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Accepts a word only if all of it is a number from `low` to `high`, both included. "12x" fails
// because parsing stops before the end, "+5" because from_chars takes no plus sign, and a number
// too big for Int because of its error code.
template <class Int>
std::optional<Int> ParseInt(std::string_view word, Int low, Int high) {
  Int value{};
  const char* end = word.data() + word.size();
  const auto result = std::from_chars(word.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// Names are in capitals, because Key compares them with the word in upper case.
struct NamedKey {
  std::string_view name;
  KeyForm form;
  uint8_t code;
};

// Read in both directions: Key looks up the name, Describe the form and code. The array's length
// has to follow the number of rows.
constexpr std::array<NamedKey, 25> kNamedKeys = {{
    {"SPACE", KeyForm::kChar, 32},
    {"ENTER", KeyForm::kChar, keycode::kEnter},
    {"ESC", KeyForm::kChar, keycode::kEsc},
    {"BACKSPACE", KeyForm::kChar, keycode::kBackspace},
    {"TAB", KeyForm::kChar, keycode::kTab},
    {"LEFT", KeyForm::kExtended, keycode::kLeft},
    {"RIGHT", KeyForm::kExtended, keycode::kRight},
    {"UP", KeyForm::kExtended, keycode::kUp},
    {"DOWN", KeyForm::kExtended, keycode::kDown},
    {"DELETE", KeyForm::kExtended, keycode::kDelete},
    {"HOME", KeyForm::kExtended, keycode::kHome},
    {"END", KeyForm::kExtended, keycode::kEnd},
    {"INSERT", KeyForm::kExtended, keycode::kInsert},
    {"PGUP", KeyForm::kExtended, keycode::kPgUp},
    {"PGDN", KeyForm::kExtended, keycode::kPgDn},
    {"F1", KeyForm::kExtended, keycode::kF1},
    {"F2", KeyForm::kExtended, keycode::kF2},
    {"F3", KeyForm::kExtended, keycode::kF3},
    {"F4", KeyForm::kExtended, keycode::kF4},
    {"F5", KeyForm::kExtended, keycode::kF5},
    {"F6", KeyForm::kExtended, keycode::kF6},
    {"F7", KeyForm::kExtended, keycode::kF7},
    {"F8", KeyForm::kExtended, keycode::kF8},
    {"F9", KeyForm::kExtended, keycode::kF9},
    {"F10", KeyForm::kExtended, keycode::kF10},
}};

std::optional<uint16_t> ButtonBit(char c) {
  switch (c) {
    case 'L':
    case 'l':
      return kLeftButtonBit;
    case 'R':
    case 'r':
      return kRightButtonBit;
    case 'M':
    case 'm':
      return kMiddleButtonBit;
    default:
      return std::nullopt;
  }
}

// Printable's default limit applies, so a very long word cannot flood the message.
std::string Quoted(std::string_view word) {
  std::string quoted(1, '\'');
  quoted += Printable(std::string(word));
  quoted += '\'';
  return quoted;
}

// Reads one line's words into events; returns an empty string or the complaint.
class LineReader {
 public:
  // A LineReader lives for one line, so the last `at` frame is held by reference in the
  // ScriptReader; that way the order of gates is checked across lines.
  LineReader(Script& script, int32_t line, int64_t& last_frame_gate)
      : script_(script), line_(line), last_frame_gate_(last_frame_gate) {}

  // Needs at least one word, which EndLine ensures by skipping blank lines. The verb may be in any
  // case: `key` and `KEY` are the same.
  std::string Read(const std::vector<std::string_view>& words) {
    words_ = &words;
    const std::string verb = Upper(words[0]);
    if (verb == "KEY") return Key();
    if (verb == "CODE") return Code();
    if (verb == "TYPE") return Type();
    if (verb == "CLICK") return Click();
    if (verb == "HOLD") return Hold();
    if (verb == "RELEASE") return Counted(1) ? Add(Event(EventKind::kRelease)) : TooMany();
    if (verb == "SCREENSHOT") return Screenshot();
    if (verb == "AT") return At();
    if (verb == "SETUP") return Counted(1) ? Gate(GateKind::kSetup, 0) : TooMany();
    return "unknown event " + Quoted(words[0]);
  }

 private:
  const std::vector<std::string_view>& Words() const { return *words_; }
  bool Counted(size_t n) const { return Words().size() == n; }
  std::string TooMany() const { return "unexpected " + Quoted(Words().back()); }
  std::string Missing(const char* what) const {
    return "missing " + std::string(what) + " after " + Quoted(Words()[0]);
  }
  // The counts include the verb, so a click with its optional button is Arity(3, 4). For `key a b`
  // the limit is 2 and Words()[2], the first word too many, is named: "unexpected 'b'".
  std::string Arity(size_t low, size_t high, const char* what) const {
    if (Words().size() < low) return Missing(what);
    if (Words().size() > high) return "unexpected " + Quoted(Words()[high]);
    return {};
  }

  ScriptEvent Event(EventKind kind) const {
    ScriptEvent event;
    event.kind = kind;
    event.line = line_;
    return event;
  }
  std::string Add(const ScriptEvent& event) {
    script_.AddEvent(event);
    return {};
  }
  std::string AddKey(KeyForm form, uint8_t code) {
    ScriptEvent event = Event(EventKind::kKey);
    event.form = form;
    event.code = code;
    return Add(event);
  }

  // A single character keeps its case, so `key s` and `key S` differ, while longer names such as
  // `Enter` match in any case. A '#' starts a comment before it gets here; it has to be given as
  // `code 35`.
  std::string Key() {
    if (std::string bad = Arity(2, 2, "a key"); !bad.empty()) return bad;
    const std::string_view name = Words()[1];
    if (name.size() == 1 && IsKeyChar(name[0])) {
      return AddKey(KeyForm::kChar, static_cast<uint8_t>(name[0]));
    }
    const std::string upper = Upper(name);
    for (const NamedKey& key : kNamedKeys) {
      if (key.name == upper) return AddKey(key.form, key.code);
    }
    return "unknown key " + Quoted(name);
  }

  std::string Code() {
    if (std::string bad = Arity(2, 2, "a code"); !bad.empty()) return bad;
    const auto code = ParseInt<int>(Words()[1], 0, 255);
    if (!code) return "bad code " + Quoted(Words()[1]) + " (0 to 255)";
    return AddKey(KeyForm::kCode, static_cast<uint8_t>(*code));
  }

  // The whole text is checked before the first key is added, so a refused line leaves no events
  // behind. Each character becomes an event with the same line number, by which Excerpt recognises
  // the line later. Spaces split words, so a space needs `key SPACE`.
  std::string Type() {
    if (std::string bad = Arity(2, 2, "a text"); !bad.empty()) return bad;
    const std::string_view text = Words()[1];
    if (!std::all_of(text.begin(), text.end(), IsKeyChar)) {
      return "cannot type " + Quoted(text);
    }
    for (const char c : text) AddKey(KeyForm::kChar, static_cast<uint8_t>(c));
    return {};
  }

  // The limits are those of int16_t, so the casts below lose nothing. Callers check the word count
  // first, as words 1 and 2 are read here without a test.
  std::string Position(ScriptEvent& event) const {
    const auto x = ParseInt<int32_t>(Words()[1], -32768, 32767);
    if (!x) return "bad coordinate " + Quoted(Words()[1]);
    const auto y = ParseInt<int32_t>(Words()[2], -32768, 32767);
    if (!y) return "bad coordinate " + Quoted(Words()[2]);
    event.x = static_cast<int16_t>(*x);
    event.y = static_cast<int16_t>(*y);
    return {};
  }

  std::string Click() {
    if (std::string bad = Arity(3, 4, "X and Y"); !bad.empty()) return bad;
    ScriptEvent event = Event(EventKind::kClick);
    if (std::string bad = Position(event); !bad.empty()) return bad;
    // The left button is the default: `click 10 20` equals `click 10 20 L`, and `click 10 20 r`
    // replaces it with the right one.
    event.buttons = kLeftButtonBit;
    if (Words().size() == 4) {
      const std::string_view button = Words()[3];
      const auto bit = button.size() == 1 ? ButtonBit(button[0]) : std::nullopt;
      if (!bit) return "unknown button " + Quoted(button) + " (L, R or M)";
      event.buttons = static_cast<uint8_t>(*bit);
    }
    return Add(event);
  }

  std::string Hold() {
    if (std::string bad = Arity(4, 4, "X, Y and buttons"); !bad.empty()) return bad;
    ScriptEvent event = Event(EventKind::kHold);
    if (std::string bad = Position(event); !bad.empty()) return bad;
    const std::string_view buttons = Words()[3];
    // A lone "-" leaves the set empty: the pointer is placed with no button held. Letters are
    // combined by OR, so their order and repeats do not matter.
    if (buttons != "-") {
      for (const char c : buttons) {
        const auto bit = ButtonBit(c);
        if (!bit) return "unknown buttons " + Quoted(buttons) + " (any of L, R, M, or -)";
        event.buttons = static_cast<uint8_t>(event.buttons | *bit);
      }
    }
    return Add(event);
  }

  // The name is one word, so it cannot hold blanks or a '#'.
  std::string Screenshot() {
    if (std::string bad = Arity(2, 2, "a file name"); !bad.empty()) return bad;
    script_.AddScreenshot(std::string(Words()[1]), line_);
    return {};
  }

  std::string At() {
    if (std::string bad = Arity(2, 2, "a frame number"); !bad.empty()) return bad;
    const auto frame = ParseInt<int64_t>(Words()[1], 0, INT64_MAX);
    if (!frame) return "bad frame number " + Quoted(Words()[1]);
    // Frames may repeat but not go back: after `at 100`, another `at 100` passes and `at 50` is
    // refused. A `setup` in between does not reset the limit.
    if (*frame < last_frame_gate_) {
      return "at " + std::to_string(*frame) + " comes after at " + std::to_string(last_frame_gate_);
    }
    last_frame_gate_ = *frame;
    return Gate(GateKind::kFrame, *frame);
  }

  std::string Gate(GateKind gate, int64_t frame) {
    script_.AddGate(gate, frame);
    return {};
  }

  Script& script_;
  int32_t line_;
  int64_t& last_frame_gate_;
  const std::vector<std::string_view>* words_ = nullptr;
};

// The line of an event as the script would say it.
void Describe(const Script& script, const ScriptEvent& event, std::string& out) {
  switch (event.kind) {
    case EventKind::kKey:
      // Tested before the names, so that `code 13` is not written back as `key ENTER`, which has
      // another form.
      if (event.form == KeyForm::kCode) {
        out += "code ";
        out += std::to_string(event.code);
        return;
      }
      // Named keys go first; a space would otherwise come out as an unseen blank after `key`.
      for (const NamedKey& key : kNamedKeys) {
        if (key.form == event.form && key.code == event.code) {
          out += "key ";
          out += key.name;
          return;
        }
      }
      out += "key ";
      out += static_cast<char>(event.code);
      return;
    case EventKind::kClick:
    case EventKind::kHold: {
      out += event.kind == EventKind::kClick ? "click " : "hold ";
      out += std::to_string(event.x);
      out += ' ';
      out += std::to_string(event.y);
      std::string buttons;
      if (event.buttons & kLeftButtonBit) buttons += 'L';
      if (event.buttons & kRightButtonBit) buttons += 'R';
      if (event.buttons & kMiddleButtonBit) buttons += 'M';
      if (event.kind == EventKind::kHold && buttons.empty()) buttons += '-';
      // A click leaves out its default L, but a hold needs its buttons word even when nothing is
      // held, hence the "-" above.
      if (event.kind == EventKind::kHold || buttons != "L") {
        out += ' ';
        out += buttons;
      }
      return;
    }
    case EventKind::kRelease:
      out += "release";
      return;
    case EventKind::kScreenshot:
      out += "screenshot ";
      out += script.PathOf(event);
      return;
  }
}

}  // namespace

// `max_chars` counts bytes of the input, not of the result: an escape such as \x0A is four
// characters long but counts as one. The dots appear only when more text follows, so a text of
// exactly `max_chars` bytes is shown whole.
std::string Printable(const std::string& text, size_t max_chars) {
  std::string out;
  size_t shown = 0;
  for (const char c : text) {
    if (shown == max_chars) return out + "...";
    // Where char is signed, a byte such as 0xE9 would be negative and %02X would print more than
    // the two digits that `escape` has room for.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      out += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
    ++shown;
  }
  return out;
}

// A block still empty is given the new gate instead of being followed by another. So `setup`, `at
// 10`, `key s` leaves one block, gated at frame 10; its `first` stays right because no event was
// added in between.
void Script::AddGate(GateKind gate, int64_t frame) {
  if (blocks.empty() || blocks.back().count != 0) {
    blocks.push_back({gate, frame, static_cast<uint32_t>(events.size()), 0});
  } else {
    blocks.back().gate = gate;
    blocks.back().frame = frame;
  }
}

void Script::AddEvent(const ScriptEvent& event) {
  // Blocks hold their first index and count in 32 bits, so the list must not outgrow them.
  if (events.size() >= UINT32_MAX) throw std::length_error("more script events than held");
  if (blocks.empty()) AddGate(GateKind::kSetup);
  events.push_back(event);
  ++blocks.back().count;
}

// The path is kept beside the events to keep those small. Lines must come in rising order, as
// PathOf searches this list by line.
void Script::AddScreenshot(std::string path, int32_t line) {
  ScriptEvent event;
  event.kind = EventKind::kScreenshot;
  event.line = line;
  screenshots.emplace_back(line, std::move(path));
  AddEvent(event);
}

// The event must be a screenshot added to this same script: the result of the search is used
// without checking that it was found.
const std::string& Script::PathOf(const ScriptEvent& event) const {
  const auto it = std::lower_bound(
      screenshots.begin(), screenshots.end(), event.line,
      [](const auto& screenshot, int32_t line) { return screenshot.first < line; });
  return it->second;
}

// One removal is enough, since AddGate does not put a block after an empty one.
void Script::Close() {
  if (!blocks.empty() && blocks.back().count == 0) blocks.pop_back();
}

std::string Script::Excerpt(int32_t line) const {
  auto it = std::lower_bound(events.begin(), events.end(), line,
                             [](const ScriptEvent& event, int32_t l) { return event.line < l; });
  if (it == events.end() || it->line != line) return {};
  std::string text;
  // A line of several keys was a `type`; every other line holds one event.
  const auto last = std::find_if(it, events.end(),
                                 [line](const ScriptEvent& event) { return event.line != line; });
  // A `type` of a single character holds one event and so reads back as `key`.
  if (last - it > 1) {
    text = "type ";
    // Stopping at 80 characters spares a long walk over the events, yet leaves more than the 60
    // shown below, so that a cut text still gets its dots.
    for (; it != last && text.size() < 80; ++it) text += static_cast<char>(it->code);
  } else {
    Describe(*this, *it, text);
  }
  return Printable(text, 60);
}

// The bad line has not been counted in `line_` yet, hence the + 1. The result is always false, so
// that callers can return it directly.
bool ScriptReader::Fail(std::string message) {
  failed_ = true;
  error_ = {line_ + 1, std::move(message)};
  return false;
}

// Pieces may break anywhere, even between a CR and its LF, because the state of the line is kept
// in members between calls.
bool ScriptReader::Feed(std::string_view text) {
  if (failed_) return false;
  for (const char c : text) {
    // The CR has already ended the line, so an LF right after it is swallowed; CR LF counts as one
    // line, while CR CR counts as two.
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n') continue;
    }
    if (c == '\n' || c == '\r') {
      after_cr_ = c == '\r';
      if (!EndLine()) return false;
    } else if (in_comment_) {
      continue;
    } else if (c == '#') {
      // From here to the line end nothing is stored, which is why a comment does not count towards
      // the length limit.
      in_comment_ = true;
    } else if (text_.size() == kMaxLineLength) {
      return Fail("line longer than " + std::to_string(kMaxLineLength) + " bytes");
    } else {
      text_ += c;
    }
  }
  return true;
}

bool ScriptReader::EndLine() {
  // Stops before the increment below could overflow.
  if (line_ == INT32_MAX) return Fail("too many lines");
  std::string_view text = text_;
  // The byte order mark that some editors put at the start of a UTF-8 file.
  if (line_ == 0 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::vector<std::string_view> words = SplitWords(text);
  if (!words.empty()) {
    LineReader reader(script_, line_ + 1, last_frame_gate_);
    std::string complaint = reader.Read(words);
    if (!complaint.empty()) return Fail(std::move(complaint));
  }
  // Counted only once the line has been accepted, so that Fail names the right line. `text_` must
  // not be cleared earlier either, as the words are views into it.
  ++line_;
  text_.clear();
  in_comment_ = false;
  return true;
}

bool ScriptReader::Finish() {
  if (failed_) return false;
  // Leftover text is a last line without a line end. After a final LF, or a last line that is all
  // comment, there is nothing to read.
  if (!text_.empty() && !EndLine()) return false;
  script_.Close();
  return true;
}

bool ParseScript(std::istream& in, Script& script, ScriptError& error) {
  ScriptReader reader;
  char chunk[1 << 14];
  while (in) {
    in.read(chunk, sizeof chunk);
    // The last read usually comes up short and sets the stream's fail state, but gcount still
    // tells how many bytes arrived, and they are fed before the loop ends.
    if (!reader.Feed(std::string_view(chunk, static_cast<size_t>(in.gcount())))) {
      error = reader.Error();
      return false;
    }
  }
  // The loop ends at the end of the text as well as at a failure of the device; bad() tells them
  // apart, so that a script cut off by an error is not run.
  if (in.bad()) {
    error = {reader.LinesRead() + 1, "read error"};
    return false;
  }
  if (!reader.Finish()) {
    error = reader.Error();
    return false;
  }
  // Assigned at the very end: on a failure the caller's script is left as it was.
  script = std::move(reader.Result());
  return true;
}

// AddEvent opens a setup block by itself, so the key waits for the first setup screen.
Script DefaultScript() {
  Script script;
  ScriptEvent start;
  start.kind = EventKind::kKey;
  start.code = 'S';
  start.line = 1;
  script.AddEvent(start);
  return script;
}
