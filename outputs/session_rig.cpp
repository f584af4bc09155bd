/*
 * Stacks backends in front of the scripted one: the player first, then the converter, with the
 * recorder outermost. behind_recorder_ points to the top layer below the recorder, and a new layer
 * wraps whatever it points to at that moment, so ConvertToScript has to precede Record. After each
 * change MakeFan rebuilds the observer list, because the old one lacks the new member. Finish
 * closes the recording first and then writes the script.
 */
#include "outputs/session_rig.h"

#include <cerrno>
#include <cstring>
#include <fstream>

bool LoadSession(const std::string& path, Session& session, std::string& error) {
  // Binary, so line ends reach the parser as they are stored.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read session '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::string why;
  if (!ParseSession(in, session, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

SessionRig::SessionRig(Runner& runner, Backend& scripted, const Session* replay, bool more_script)
    : runner_(runner), behind_recorder_(&scripted) {
  if (replay != nullptr) {
    SessionPlayer::Hooks hooks;
    hooks.mismatch = [this](const std::string& message) {
      runner_.EndRun(EndReason::kMismatch, message);
    };
    hooks.ended = [this, more_script] {
      if (!more_script) runner_.EndRun(EndReason::kSession, "");
      return true;
    };
    player_.emplace(scripted, *replay, false, std::move(hooks));
    // Points into this very object, as the hooks do, so a rig must stay where it was built.
    behind_recorder_ = &*player_;
  }
  MakeFan();
}

void SessionRig::MakeFan() {
  // The recorder notes a checkpoint before the runner may end the run at that frame; the
  // player checks one after the runner has traced the frame.
  fan_ = std::make_unique<ObserverFan>(std::initializer_list<RunObserver*>{
      recorder_ ? &*recorder_ : nullptr, converter_ ? &*converter_ : nullptr, &runner_,
      player_ ? &*player_ : nullptr});
}

bool SessionRig::Record(const std::string& path, const Session& header, std::string& error) {
  recorder_.emplace(*behind_recorder_, header, false);
  MakeFan();
  if (!recorder_->Open(path)) {
    error = recorder_->Error();
    return false;
  }
  return true;
}

void SessionRig::ConvertToScript(const std::string& path, const Session& session) {
  converter_.emplace(*behind_recorder_);
  behind_recorder_ = &*converter_;
  script_path_ = path;
  seed_ = session.seed;
  mouse_ = session.mouse;
  MakeFan();
}

bool SessionRig::Finish(std::string& summary, std::string& error) {
  // A failed recording returns here, before any script is written.
  if (recorder_ && !recorder_->Finish()) {
    error = recorder_->Error();
    return false;
  }
  return !converter_ || converter_->Write(script_path_, seed_, mouse_, summary, error);
}
