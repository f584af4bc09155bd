/*
 * Turns a recorded session into lines of text and back. When reading, the stream is taken in
 * whole, its first line is checked for format and version, and the remaining lines go one by one
 * to a reader that fills the session and stops at the first error. When writing, one piece of text
 * is built per header, event, checkpoint or end. Both directions carry a running call number and
 * clock tick, because events store steps from the previous event and a tick holds until the next
 * stamp; lines must therefore be written and read in session order.
 */
#include "harness/session/session_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>

#include "platform/quoted_path.h"
#include "platform/whole_file.h"

namespace {

constexpr const char* kMagic = "evofield-session";

// Splits at any run of whitespace, so extra spaces between values do no harm, but no value can
// itself contain a space.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Accepts the text only if all of it is one number that fits T: "12x", "+5", an empty string and
// an overflowing value all fail. The range of the target's type is thus the first check on every
// field.
template <typename T>
bool Number(const std::string& text, T& value, int base = 10) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, base);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Stricter than Number alone: exactly `digits` characters and lowercase only, since from_chars
// would also take uppercase and shorter text.
bool Hex(const std::string& text, size_t digits, uint64_t& value) {
  if (text.size() != digits) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return Number(text, value, 16);
}

const char* EndKindName(SessionEndKind kind) {
  switch (kind) {
    case SessionEndKind::kQuit:
      return "quit";
    case SessionEndKind::kFrame:
      return "frame";
    case SessionEndKind::kCall:
      return "call";
  }
  // Reached only by a value outside the enum; such an end is written as a call end.
  return "call";
}

// Holds the state that carries over from line to line. Each handler checks its line against what
// came before and returns false through Fail, after which the session may be partly filled.
class Reader {
 public:
  Reader(Session& session, std::string& error) : s_(session), error_(error) {}

  bool Line(int32_t number, const std::string& text) {
    line_ = number;
    const std::vector<std::string> w = Words(text);
    // Tested before the kind, so even a repeated end line or a late checkpoint is refused.
    if (ended_) return Fail("nothing may follow the end line");
    // Truly empty lines are skipped by ParseSession; this catches lines made of blanks.
    if (w.empty()) return Fail("empty line");
    const std::string& kind = w[0];
    if (kind == "t") return Tick(w);
    if (kind == "k") return KeyLine(w);
    if (kind == "p") return PointerLine(w);
    if (kind == "c") return CheckpointLine(w);
    if (kind == "end") return EndLine(w);
    if (kind == "origin" || kind == "seed" || kind == "mouse") return HeaderLine(w);
    return Fail("unknown line '" + kind + "'");
  }
  bool Ended() const { return ended_; }

 private:
  // Always returns false, so a check can be written as `condition || Fail(...)`.
  bool Fail(const std::string& message) {
    error_ = "session:" + std::to_string(line_) + ": " + message;
    return false;
  }
  // `n` counts the keyword too, so the message gives n - 1: a key line has n = 4 and needs 3
  // values.
  bool Count(const std::vector<std::string>& w, size_t n) {
    return w.size() == n || Fail("'" + w[0] + "' needs " + std::to_string(n - 1) + " values");
  }

  bool HeaderLine(const std::vector<std::string>& w) {
    // Only key and pointer lines set events_; a clock stamp or checkpoint doesn't close the
    // header.
    if (events_) return Fail("'" + w[0] + "' belongs before the first event");
    if (!Count(w, 2)) return false;
    if (w[0] == "origin") {
      s_.origin = w[1];
      return true;
    }
    if (w[0] == "seed") return Number(w[1], s_.seed) || Fail("bad seed '" + w[1] + "'");
    if (w[1] != "0" && w[1] != "1") return Fail("mouse is 0 or 1");
    s_.mouse = w[1] == "1";
    return true;
  }

  bool Tick(const std::vector<std::string>& w) {
    int64_t tick = 0;
    if (!Count(w, 2)) return false;
    // Stamps are absolute and may repeat but not go back; the initial tick of 0 also rules out
    // negative ones.
    if (!Number(w[1], tick) || tick < tick_) return Fail("bad clock stamp '" + w[1] + "'");
    tick_ = tick;
    return true;
  }

  // The call of an event line: the previous event's call plus the line's step.
  bool Call(const std::string& text, int64_t& call) {
    int64_t step = 0;
    // The limit is compared by subtraction because call_ + step could overflow. A step of 0 passes
    // here, and the callers refuse it where it would put two events at one call.
    if (!Number(text, step) || step < 0 || step > std::numeric_limits<int64_t>::max() - call_) {
      return Fail("bad call step '" + text + "'");
    }
    call_ += step;
    call = call_;
    events_ = true;
    return true;
  }

  bool KeyLine(const std::vector<std::string>& w) {
    SessionKey key;
    int64_t lead = 0;
    if (!Count(w, 4) || !Call(w[1], key.read)) return false;
    if (!Number(w[2], key.code)) return Fail("bad key code '" + w[2] + "'");
    // A lead no larger than the read call keeps `visible` from going below 0.
    if (!Number(w[3], lead) || lead < 0 || lead > key.read) return Fail("bad lead '" + w[3] + "'");
    key.visible = key.read - lead;
    // With a read at call 12 and a lead of 2, the key became visible at call 10, so the previous
    // key must have been read at call 9 or earlier. This also refuses two keys read at one call.
    if (!s_.keys.empty() && key.visible <= s_.keys.back().read) {
      return Fail("a key waits before the one before it was read");
    }
    // Calls never decrease, so comparing with the last pointer entry is enough.
    if (!s_.pointers.empty() && s_.pointers.back().call == key.read) {
      return Fail("two events at one call");
    }
    key.tick = tick_;
    key.line = line_;
    s_.keys.push_back(key);
    return true;
  }

  bool PointerLine(const std::vector<std::string>& w) {
    SessionPointer p;
    int16_t x = 0, y = 0;
    uint16_t buttons = 0;
    if (!Count(w, 5) || !Call(w[1], p.call)) return false;
    if (!Number(w[2], x) || !Number(w[3], y)) return Fail("bad position");
    if (!Number(w[4], buttons) || buttons > 7) return Fail("bad buttons '" + w[4] + "'");
    if (!s_.pointers.empty() && p.call == s_.pointers.back().call) {
      return Fail("two pointer entries at one call");
    }
    if (!s_.keys.empty() && s_.keys.back().read == p.call) return Fail("two events at one call");
    // The line gives x, y, buttons, but the state takes the buttons first.
    p.state = {buttons, x, y};
    p.tick = tick_;
    p.line = line_;
    s_.pointers.push_back(p);
    return true;
  }

  // Reads the values from index `first` on: frame, rng, population, whole digest, settings part,
  // world part, then one part per creature. For a checkpoint line `first` is 2, so a population of
  // 3 needs exactly 11 words.
  bool Digest(const std::vector<std::string>& w, size_t first, StateDigest& d) {
    uint64_t whole = 0, part = 0;
    if (w.size() < first + 6) return Fail("a checkpoint needs frame, rng, size and digests");
    if (!Number(w[first], d.frame) || d.frame < 0) return Fail("bad frame '" + w[first] + "'");
    if (!Number(w[first + 1], d.rng)) return Fail("bad rng '" + w[first + 1] + "'");
    // The range must be checked before the cast to size_t below, where a negative size would
    // become huge.
    if (!Number(w[first + 2], d.population) || d.population < 0 || d.population > 35) {
      return Fail("bad population size '" + w[first + 2] + "'");
    }
    if (!Hex(w[first + 3], 16, whole)) return Fail("bad digest '" + w[first + 3] + "'");
    d.whole = whole;
    if (w.size() != first + 6 + static_cast<size_t>(d.population)) {
      return Fail("a checkpoint needs one digest per creature");
    }
    std::vector<uint32_t> parts;
    for (size_t i = first + 4; i < w.size(); ++i) {
      if (!Hex(w[i], 8, part)) return Fail("bad part digest '" + w[i] + "'");
      parts.push_back(static_cast<uint32_t>(part));
    }
    // The size checks above guarantee at least two parts, so these indexes and the iterator range
    // are valid even with no creatures.
    d.settings_part = parts[0];
    d.world_part = parts[1];
    d.creature_parts.assign(parts.begin() + 2, parts.end());
    return true;
  }

  bool CheckpointLine(const std::vector<std::string>& w) {
    SessionCheckpoint c;
    c.line = line_;
    if (w.size() < 2 || w[1].size() != 1) return Fail("a checkpoint is 'c s', 'c f' or 'c e'");
    if (!Digest(w, 2, c.digest)) return false;
    switch (w[1][0]) {
      case 's':
        s_.starts.push_back(c);
        return true;
      case 'f':
        // Frame numbers must be multiples of the interval and strictly rising, so a duplicate is
        // refused as well.
        if (c.digest.frame % kCheckpointInterval != 0 ||
            (!s_.frames.empty() && c.digest.frame <= s_.frames.back().digest.frame)) {
          return Fail("frame checkpoints come every 1000 frames, in order");
        }
        s_.frames.push_back(c);
        return true;
      case 'e':
        // A later end checkpoint replaces an earlier one.
        s_.end.checkpoint = c;
        end_checkpoint_ = true;
        return true;
      default:
        return Fail("a checkpoint is 'c s', 'c f' or 'c e'");
    }
  }

  bool EndLine(const std::vector<std::string>& w) {
    if (!Count(w, 3)) return false;
    if (!end_checkpoint_) return Fail("the end line needs the end checkpoint before it");
    if (w[1] == "quit") {
      s_.end.kind = SessionEndKind::kQuit;
    } else if (w[1] == "frame") {
      s_.end.kind = SessionEndKind::kFrame;
    } else if (w[1] == "call") {
      s_.end.kind = SessionEndKind::kCall;
    } else {
      return Fail("the end is quit, frame or call");
    }
    // Unlike event lines, the end line holds an absolute call number; it may equal the last
    // event's call but not precede it.
    if (!Number(w[2], s_.end.call) || s_.end.call < call_) return Fail("bad end call");
    s_.end.tick = tick_;
    s_.end.line = line_;
    ended_ = true;
    return true;
  }

  Session& s_;
  std::string& error_;
  int32_t line_ = 0;
  // Call of the last event, the base for the next step.
  int64_t call_ = 0;
  // Latest clock stamp, given to each event and to the end until another stamp replaces it.
  int64_t tick_ = 0;
  bool events_ = false;
  bool end_checkpoint_ = false;
  bool ended_ = false;
};

}  // namespace

bool ParseSession(std::istream& in, Session& session, std::string& error) {
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Clears whatever the caller's session held; after a failure it contains the lines read up to
  // the error.
  session = Session{};
  // A UTF-8 byte order mark would otherwise hide the magic word.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  const std::string magic = std::string(kMagic) + " ";
  const size_t first_end = text.find('\n');
  std::string first = text.substr(0, first_end);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  int version = 0;
  if (first.rfind(magic, 0) != 0 || !Number(first.substr(magic.size()), version)) {
    error = "not an evofield session";
    return false;
  }
  // A newer version gets its own message, so the user can tell it from a file of another kind.
  if (version > kSessionVersion) {
    error = "session format version " + std::to_string(version) + " is newer than this " +
            "program's " + std::to_string(kSessionVersion);
    return false;
  }
  if (version < 1) {
    error = "not an evofield session";
    return false;
  }
  Reader reader(session, error);
  // With no line break at all the loop is skipped, and the check after it reports the missing end.
  size_t at = first_end == std::string::npos ? text.size() : first_end + 1;
  int32_t number = 1;
  while (at < text.size()) {
    const size_t next = text.find('\n', at);
    if (next == std::string::npos) break;  // a last line without its end: cut short
    std::string line = text.substr(at, next - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first line was number 1, and comments and empty lines count too, so error messages match
    // the line numbers of an editor.
    ++number;
    if (!line.empty() && line[0] != '#' && !reader.Line(number, line)) return false;
    at = next + 1;
  }
  // Leftover text means an unterminated last line, refused even if the end line was already read.
  if (!reader.Ended() || at < text.size()) {
    error = "the session is cut short (it has no end line)";
    return false;
  }
  return true;
}

std::string SessionText::Header(const Session& session) {
  std::string text = std::string(kMagic) + " " + std::to_string(kSessionVersion) + "\n";
  // An empty origin is left out because the reader demands a value after the keyword.
  if (!session.origin.empty()) text += "origin " + session.origin + "\n";
  text += "seed " + std::to_string(session.seed) + "\n";
  text += std::string("mouse ") + (session.mouse ? "1" : "0") + "\n";
  return text;
}

// Gives a stamp line only when the tick changes. It must come before the event's own line, as the
// reader applies a stamp to what follows.
std::string SessionText::Stamp(int64_t tick) {
  if (tick == last_tick_) return "";
  last_tick_ = tick;
  return "t " + std::to_string(tick) + "\n";
}

// With the last call at 7, a key of code 65 visible at 10 and read at 12 becomes "k 5 65 2". Keys
// and pointers share last_call_, so they must be passed in merged call order; otherwise a step
// turns negative and the reader rejects it.
std::string SessionText::Key(const SessionKey& key) {
  std::string text = Stamp(key.tick);
  text += "k " + std::to_string(key.read - last_call_) + " " + std::to_string(key.code) + " " +
          std::to_string(key.read - key.visible) + "\n";
  last_call_ = key.read;
  return text;
}

std::string SessionText::Pointer(const SessionPointer& p) {
  std::string text = Stamp(p.tick);
  text += "p " + std::to_string(p.call - last_call_) + " " + std::to_string(p.state.x) + " " +
          std::to_string(p.state.y) + " " + std::to_string(p.state.buttons) + "\n";
  last_call_ = p.call;
  return text;
}

std::string SessionText::Checkpoint(char kind, const StateDigest& d) {
  std::string text = std::string("c ") + kind + " " + std::to_string(d.frame) + " " +
                     std::to_string(d.rng) + " " + std::to_string(d.population) + " " +
                     d.WholeHex();
  // Takes the last 8 of the 16 hex digits, the width the reader requires for a part.
  const auto part = [&text](uint32_t value) {
    text += ' ';
    text.append(Hex64(value), 8, 8);
  };
  part(d.settings_part);
  part(d.world_part);
  // The number of parts must equal the population written above, or the line won't parse.
  for (const uint32_t value : d.creature_parts) part(value);
  return text + "\n";
}

std::string SessionText::End(const SessionEnd& end) {
  std::string text = Stamp(end.tick);
  // The checkpoint goes first because the reader refuses an end line without it.
  text += Checkpoint('e', end.checkpoint.digest);
  text += std::string("end ") + EndKindName(end.kind) + " " + std::to_string(end.call) + "\n";
  return text;
}

bool LoadSession(const std::string& path, Session& session, std::string& error) {
  std::string text;
  if (const Status read = ReadWholeFile(path, text); !read) {
    error = "cannot read session " + QuotedPath(path) + ": " + read.Message();
    return false;
  }
  std::istringstream in(text);
  // Kept apart from `error` so that the path can be put in front of the parser's message.
  std::string why;
  if (!ParseSession(in, session, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

// An empty result means the host can replay the session, which takes both seed 0 and a mouse.
std::string HostReplayProblem(const Session& session) {
  if (session.seed == 0 && session.mouse) return {};
  return "a session with a seed or without a mouse replays only in evofield-headless";
}
