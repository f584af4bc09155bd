// evofield: the program in a window. Started without arguments it reads no command line
// and writes no file. The host's own features around the program:
//   evofield --record FILE    records the session into FILE
//   evofield --replay FILE    replays FILE at the recorded pace, then hands over to the
//                             person; with --record the new file holds both
//   evofield --timing FILE    writes at the end the frames shown and the time run at each
//                             speed into FILE
// A replay that parts from its session ends with exit code 4 and one line naming where.

#include <cstdio>
#include <string>
#include <utility>

#include "app/application.h"
#include "harness/session/session_file.h"
#include "harness/session/session_player.h"
#include "harness/session_rig.h"
#include "harness/status_watcher.h"
#include "platform/backend.h"
#include "platform/host/speed_tally.h"
#include "platform/quoted_path.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/status.h"
#include "platform/system.h"
#include "platform/whole_file.h"
#include "sim/run_observer.h"
#include "sim/world.h"

namespace {

// The program's run on `backend`, with `observers` watching it.
int Play(Backend& backend, RunObserver& observers) {
  InstallBackend(&backend);
  SetRunObserver(&observers);
  const int code = RunProgram();
  SetRunObserver(nullptr);
  InstallBackend(nullptr);
  return code;
}

int Complain(const std::string& message) {
  return SayFailure("evofield", message, 2);
}

constexpr const char* kUsage = "usage: evofield [--record FILE] [--replay FILE] [--timing FILE]";

int PlaySessions(Backend& window, const std::string& record_path, const std::string& replay_path) {
  Session replay;
  if (!replay_path.empty()) {
    std::string error;
    if (!LoadSession(replay_path, replay, error)) return Complain(error);
    if (const std::string problem = HostReplayProblem(replay); !problem.empty()) {
      return Complain(replay_path + ": " + problem);
    }
  }

  int mismatch_code = 0;
  // The title shows the run.
  StatusWatcher watcher;
  SessionRig rig(window, {&watcher});
  if (!replay_path.empty()) {
    SessionPlayer::Hooks hooks;
    hooks.mismatch = [&mismatch_code](const std::string& message) {
      std::fprintf(stderr, "evofield: %s\n", message.c_str());
      mismatch_code = 4;
      throw ProgramExit{4};
    };
    hooks.ended = [&window, note_after = record_path.empty() ? "" : "recording"] {
      window.SetHostNote(note_after);
      return true;
    };
    rig.Replay(replay, true, std::move(hooks));
    window.SetHostNote("replaying");
  } else if (!record_path.empty()) {
    window.SetHostNote("recording");
  }
  if (!record_path.empty()) {
    Session header;
    header.origin = "window";
    std::string error;
    if (!rig.Record(record_path, header, true, error)) return Complain(error);
  }
  int code = Play(rig.Front(), rig.Observers());
  std::string summary, error;
  if (!rig.Finish(summary, error)) {
    std::fprintf(stderr, "evofield: %s\n", error.c_str());
    if (code == 0) code = 1;
  }
  return mismatch_code != 0 ? mismatch_code : code;
}

// The frames and times of the run ended, into `path`: a failure to write them fails the run.
int WriteTiming(const HostBackend& window, const std::string& path, int code) {
  const Status written = WriteWholeFile(path, SpeedTallyText(window.SpeedRows()));
  if (written) return code;
  SayFailure("evofield", "cannot write '" + PrintablePath(path) + "': " + written.Message(), 1);
  return code == 0 ? 1 : code;
}

}  // namespace

int main(int argc, char** argv) {
  UseBinaryStandardStreams();
  auto window = MakeSdlBackend();
  std::string record_path, replay_path, timing_path;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    std::string* target = option == "--record"   ? &record_path
                          : option == "--replay" ? &replay_path
                          : option == "--timing" ? &timing_path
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
  if (!timing_path.empty()) {
    if (const Status writable = CanWriteWholeFile(timing_path); !writable)
      return Complain("cannot write '" + PrintablePath(timing_path) + "': " + writable.Message());
  }
  int code = 0;
  if (record_path.empty() && replay_path.empty()) {
    StatusWatcher watcher;  // the title shows the run
    code = Play(*window, watcher);
  } else {
    code = PlaySessions(*window, record_path, replay_path);
  }
  return timing_path.empty() ? code : WriteTiming(*window, timing_path, code);
}
