#pragma once
// A session: what the program's input calls returned and where, with checkpoints of the
// whole state, so that a run can be replayed exactly and checked as it goes. Its text form
// is described in docs/session-format.md.
//
// Input calls (key tests, key reads, pointer reads) are counted from 0 in the order the
// program makes them; a call's number is the count of calls completed before it.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/mouse_driver.h"
#include "sim/state_digest.h"

inline constexpr int kSessionVersion = 1;

// A key code the program read at call `read`, waiting in the buffer from call `visible`
// (the first key test that found it, or the read itself).
struct SessionKey {
  int64_t read = 0;
  int64_t visible = 0;
  uint8_t code = 0;
  int64_t tick = 0;  // clock ticks since the session began, when the program read it
  int32_t line = 0;  // in the session's text, for messages
};

// What every pointer read from call `call` on gave, until the next entry.
struct SessionPointer {
  int64_t call = 0;
  MouseState state;
  int64_t tick = 0;
  int32_t line = 0;
};

struct SessionCheckpoint {
  StateDigest digest;
  int32_t line = 0;  // in the session's text, for messages
};

// Where the session stops.
enum class SessionEndKind : uint8_t {
  kQuit,   // the program quit from a setup screen
  kFrame,  // right after frame `frame` was shown, before call `call`
  kCall,   // at the start of input call `call`
};

struct SessionEnd {
  SessionEndKind kind = SessionEndKind::kQuit;
  int64_t call = 0;
  SessionCheckpoint checkpoint;  // the state there; its frame is the frames drawn
  int64_t tick = 0;
  int32_t line = 0;  // of the end line
};

struct Session {
  uint32_t seed = 0;                      // the random source's starting state
  bool mouse = true;                      // a mouse driver answered
  std::string origin;                     // "window", "headless", ...: informative only
  std::vector<SessionKey> keys;           // in reading order
  std::vector<SessionPointer> pointers;   // in call order
  std::vector<SessionCheckpoint> starts;  // one per run, at its population's creation
  std::vector<SessionCheckpoint> frames;  // every 1000th frame
  SessionEnd end;
};

inline constexpr int64_t kCheckpointInterval = 1000;

// Reads a whole session (a UTF-8 byte order mark and CR line ends are taken as a text
// editor leaves them). Returns false with a one-line `error` ("session:12: ...", or
// "not an evofield session", "cut short", "format version 2 is newer than this program's 1").
bool ParseSession(std::istream& in, Session& session, std::string& error);

// Reads and checks a whole session file; false with a one-line `error` ("cannot read
// session 'PATH': why", or "PATH: " and ParseSession's).
bool LoadSession(const std::string& path, Session& session, std::string& error);

// The window and the page start from the fixed random state with a mouse: "" when
// `session` can replay there, else why it cannot.
std::string HostReplayProblem(const Session& session);

// Writes a session's text as it is made: header first, lines in call order, the end last.
class SessionText {
 public:
  static std::string Header(const Session& session);
  // A `t` line when the clock has moved on since the last line, then the event.
  std::string Key(const SessionKey& key);
  std::string Pointer(const SessionPointer& pointer);
  static std::string Checkpoint(char kind, const StateDigest& digest);  // 's', 'f' or 'e'
  std::string End(const SessionEnd& end);

 private:
  std::string Stamp(int64_t tick);
  int64_t last_call_ = 0;
  int64_t last_tick_ = 0;
};
