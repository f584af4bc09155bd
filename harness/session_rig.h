#pragma once
// Sessions around any backend, as the window, the page and the runner use them: a session
// replayed in front of the backend (the person's, or the runner's script), a converter
// that writes the replay as a runner script, and a recorder in front of them all, with the
// run's observers in the order they need.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/script_converter.h"
#include "harness/session/session_file.h"
#include "harness/session/session_player.h"
#include "harness/session/session_recorder.h"
#include "platform/backend.h"
#include "platform/status.h"
#include "platform/whole_file.h"
#include "sim/run_observer.h"

class SessionRig {
 public:
  // `inner`: the backend the program has without sessions. `watchers`: the host's own
  // observers of the run (null entries skipped), told after the recorder and the
  // converter and before the player, which checks a frame after they have seen it.
  SessionRig(Backend& inner, std::initializer_list<RunObserver*> watchers);

  // Replays `session` (kept by the caller) in front of the backend. `paced`: at the
  // recorded pace (a window, a page); else as fast as it can (the runner).
  void Replay(const Session& session, bool paced, SessionPlayer::Hooks hooks);
  // Watches the replay to write it as a runner script at Finish. After Replay, before
  // Record.
  void ConvertToScript(const std::string& path, const Session& session);
  // Records a session that starts as `header` says, last in front, into `path`; false with
  // `error`. `digest_every_call`: as SessionRecorder takes it.
  bool Record(const std::string& path, const Session& header, bool digest_every_call,
              std::string& error);
  // Records into memory instead (a page has no files): Recorder()->Snapshot() gives it.
  void RecordInMemory(const Session& header, bool digest_every_call);

  // The backend to install and the observer to set.
  Backend& Front() { return recorder_ ? static_cast<Backend&>(*recorder_) : *behind_recorder_; }
  RunObserver& Observers() { return *fan_; }
  SessionRecorder* Recorder() { return recorder_ ? &*recorder_ : nullptr; }

  // Ends the recording, if there is one.
  Status FinishRecording();
  // Writes the script of ConvertToScript, if asked for, whole; `summary`: a line for the
  // user. `abandon` as for WriteWholeFile.
  Status WriteScript(std::string& summary, const WholeFileAbandon& abandon = {});
  // Both, in that order; false with `error` when one could not be written. `summary`: a line
  // for the user, or "".
  bool Finish(std::string& summary, std::string& error);

 private:
  void MakeFan();

  std::vector<RunObserver*> watchers_;
  std::optional<SessionPlayer> player_;
  std::optional<ScriptConverter> converter_;
  std::string script_path_;
  uint32_t seed_ = 0;
  bool mouse_ = true;
  std::optional<SessionRecorder> recorder_;
  Backend* behind_recorder_;
  std::unique_ptr<ObserverFan> fan_;
};
