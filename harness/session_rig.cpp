/*
 * Builds a chain of backends around the host's own and a matching fan of observers. Each layer is
 * constructed on `behind_recorder_`, which then moves to the new layer, so the order of the setup
 * calls is the order of the chain; with all three, a call passes recorder, converter, player, then
 * the inner backend. Take Front() and Observers() after the last setup call, since each one
 * replaces the fan.
 */
#include "harness/session_rig.h"

#include <utility>

SessionRig::SessionRig(Backend& inner, std::initializer_list<RunObserver*> watchers)
    : watchers_(watchers), behind_recorder_(&inner) {
  MakeFan();
}

void SessionRig::MakeFan() {
  // The recorder notes a checkpoint before a watcher (the runner) may end the run at that
  // frame; the player checks one after the watchers have seen (traced) the frame.
  std::vector<RunObserver*> all{recorder_ ? &*recorder_ : nullptr,
                                converter_ ? &*converter_ : nullptr};
  all.insert(all.end(), watchers_.begin(), watchers_.end());
  all.push_back(player_ ? &*player_ : nullptr);
  fan_ = std::make_unique<ObserverFan>(all);
}

void SessionRig::Replay(const Session& session, bool paced, SessionPlayer::Hooks hooks) {
  player_.emplace(*behind_recorder_, session, paced, std::move(hooks));
  // Points into this object, so the rig must stay in place while the chain is in use.
  behind_recorder_ = &*player_;
  MakeFan();
}

void SessionRig::ConvertToScript(const std::string& path, const Session& session) {
  converter_.emplace(*behind_recorder_);
  behind_recorder_ = &*converter_;
  script_path_ = path;
  seed_ = session.seed;
  mouse_ = session.mouse;
  MakeFan();
}

bool SessionRig::Record(const std::string& path, const Session& header, bool digest_every_call,
                        std::string& error) {
  // `behind_recorder_` stays as it is, because Front() prefers the recorder.
  recorder_.emplace(*behind_recorder_, header, digest_every_call);
  MakeFan();
  if (!recorder_->Open(path)) {
    error = recorder_->Error();
    return false;
  }
  return true;
}

void SessionRig::RecordInMemory(const Session& header, bool digest_every_call) {
  recorder_.emplace(*behind_recorder_, header, digest_every_call);
  MakeFan();
  recorder_->OpenInMemory();
}

Status SessionRig::FinishRecording() {
  if (recorder_ && !recorder_->Finish()) return Status::Failure(recorder_->Error());
  return {};
}

Status SessionRig::WriteScript(std::string& summary, const WholeFileAbandon& abandon) {
  if (!converter_) return {};
  return converter_->Write(script_path_, seed_, mouse_, summary, abandon);
}

bool SessionRig::Finish(std::string& summary, std::string& error) {
  Status finished = FinishRecording();
  // The script is written only if the recording finished well, so `error` names the first failure.
  if (finished) finished = WriteScript(summary);
  if (!finished) error = finished.Message();
  return finished.Ok();
}
