// evofield: the program in a window. Started without arguments it reads no command line
// and writes no file. The host's own features around the program:
//   evofield --record FILE    records the session into FILE
//   evofield --replay FILE    replays FILE at the recorded pace, then hands over to the
//                             person; with --record the new file holds both
// A replay that parts from its session ends with exit code 4 and one line naming where.

#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "app/application.h"
#include "harness/session/session_player.h"
#include "harness/session/session_recorder.h"
#include "harness/status_watcher.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/system.h"
#include "sim/run_observer.h"
#include "sim/world.h"

namespace {

// The program's run on `backend`; the title shows the run, and `observers` (recorder,
// player) watch it too, after the title's watcher.
int Play(Backend& backend, RunObserver* recorder = nullptr, RunObserver* player = nullptr) {
  InstallBackend(&backend);
  StatusWatcher watcher;
  ObserverFan fan{&watcher, recorder, player};
  SetRunObserver(&fan);
  const int code = RunProgram();
  SetRunObserver(nullptr);
  InstallBackend(nullptr);
  return code;
}

int Complain(const std::string& message) {
  std::fprintf(stderr, "evofield: %s\n", message.c_str());
  return 2;
}

constexpr const char* kUsage = "usage: evofield [--record FILE] [--replay FILE]";

int PlaySessions(Backend& window, const std::string& record_path, const std::string& replay_path) {
  Session replay;
  if (!replay_path.empty()) {
    std::string error;
    std::FILE* file = std::fopen(replay_path.c_str(), "rb");
    if (file == nullptr) return Complain("cannot read session '" + replay_path + "'");
    std::string text;
    char chunk[1 << 16];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
    std::fclose(file);
    std::istringstream in(text);
    if (!ParseSession(in, replay, error)) return Complain(replay_path + ": " + error);
    // The window's program always starts from the fixed random state with a mouse.
    if (replay.seed != 0 || !replay.mouse) {
      return Complain(replay_path +
                      ": a session with a seed or without a mouse replays only in "
                      "evofield-headless");
    }
  }

  int mismatch_code = 0;
  std::optional<SessionPlayer> player;
  std::optional<SessionRecorder> recorder;
  Backend* front = &window;
  const std::string note_after = record_path.empty() ? "" : "recording";
  if (!replay_path.empty()) {
    SessionPlayer::Hooks hooks;
    hooks.mismatch = [&mismatch_code](const std::string& message) {
      std::fprintf(stderr, "evofield: %s\n", message.c_str());
      mismatch_code = 4;
      throw ProgramExit{4};
    };
    hooks.ended = [&window, note_after] {
      window.SetHostNote(note_after);
      return true;
    };
    player.emplace(window, replay, true, std::move(hooks));
    window.SetHostNote("replaying");
    front = &*player;
  } else {
    window.SetHostNote("recording");
  }
  if (!record_path.empty()) {
    Session header;
    header.origin = "window";
    recorder.emplace(*front, header, true);
    if (!recorder->Open(record_path)) return Complain(recorder->Error());
    front = &*recorder;
  }
  int code = Play(*front, recorder ? &*recorder : nullptr, player ? &*player : nullptr);
  if (recorder && !recorder->Finish()) {
    std::fprintf(stderr, "evofield: %s\n", recorder->Error().c_str());
    if (code == 0) code = 1;
  }
  return mismatch_code != 0 ? mismatch_code : code;
}

}  // namespace

int main(int argc, char** argv) {
  UseBinaryStandardStreams();
  auto window = MakeSdlBackend();
  if (argc <= 1) return Play(*window);

  std::string record_path, replay_path;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    std::string* target = option == "--record"   ? &record_path
                          : option == "--replay" ? &replay_path
                                                 : nullptr;
    if (option == "--help" || option == "-h") {
      std::printf("%s\n", kUsage);
      return 0;
    }
    if (target == nullptr) return Complain("unknown option '" + option + "'; " + kUsage);
    if (i + 1 >= argc || argv[i + 1][0] == '\0') return Complain(option + " needs a FILE");
    if (!target->empty()) return Complain(option + " given twice");
    *target = argv[++i];
  }
  return PlaySessions(*window, record_path, replay_path);
}
