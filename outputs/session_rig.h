#pragma once
// The runner's sessions: a session file replayed in front of the scripted backend and a
// recorder in front of both, wired to the runner's end of a run.

#include <memory>
#include <optional>
#include <string>

#include "harness/script_converter.h"
#include "harness/session/session_file.h"
#include "harness/session/session_player.h"
#include "harness/session/session_recorder.h"
#include "outputs/runner.h"
#include "sim/run_observer.h"

// Reads and checks a whole session file; false with a one-line `error`.
bool LoadSession(const std::string& path, Session& session, std::string& error);

class SessionRig {
 public:
  // `replay`: the session to replay, or null. `more_script`: a script goes on where the
  // session ends (else the run ends there with reason `session`).
  SessionRig(Runner& runner, Backend& scripted, const Session* replay, bool more_script);

  // Records into `path` a session that starts as `header` says; false with `error`.
  bool Record(const std::string& path, const Session& header, std::string& error);

  // The backend to install and the observer to set.
  Backend& Front() { return recorder_ ? static_cast<Backend&>(*recorder_) : *behind_recorder_; }
  RunObserver& Observers() { return *fan_; }

  // Watches the replay to write it as a runner script at Finish. Before Record.
  void ConvertToScript(const std::string& path, const Session& session);

  // Ends the recording and writes the script; false with `error` when one could not be
  // written. `summary`: a line for the user, or "".
  bool Finish(std::string& summary, std::string& error);

 private:
  void MakeFan();

  Runner& runner_;
  std::optional<SessionPlayer> player_;
  std::optional<ScriptConverter> converter_;
  std::string script_path_;
  uint32_t seed_ = 0;
  bool mouse_ = true;
  std::optional<SessionRecorder> recorder_;
  Backend* behind_recorder_;
  std::unique_ptr<ObserverFan> fan_;
};
