/*
 * Turns the program's input calls into session text while passing them on to the backend behind.
 * The hooks before a call mark it as the place where the session would end now; the hooks after it
 * know the result, write a line if there is something new, and advance `calls_`. Run starts and
 * frames add checkpoints, and a frame also moves the provisional end. Finish or Snapshot turns
 * that provisional end into the closing lines.
 */
#include "harness/session/session_recorder.h"

#include "platform/clock.h"
#include "sim/world.h"

SessionRecorder::SessionRecorder(Backend& inner, const Session& header, bool digest_every_call)
    : ForwardingBackend(inner), header_(header), digest_every_call_(digest_every_call) {
  // A session that stops before any input call thus ends at the start of call 0, not with a quit.
  end_.kind = SessionEndKind::kCall;
}

SessionRecorder::~SessionRecorder() = default;

bool SessionRecorder::Open(const std::string& path) {
  path_ = path;
  if (!file_.Open(path, "session")) {
    error_ = file_.Error();
    return false;
  }
  Write(SessionText::Header(header_));
  return error_.empty();
}

void SessionRecorder::OpenInMemory() {
  in_memory_ = true;
  memory_ = SessionText::Header(header_);
}

SessionEnd SessionRecorder::EndNow() const {
  SessionEnd end = end_;
  bool taken = end_digest_taken_;
  // A quit lies after the last completed call: if that was call 39, `end_` still says 39 while
  // `calls_` is 40, the number the player expects. A digest taken earlier is out of date by then.
  if (program_ended_) {
    end.kind = SessionEndKind::kQuit;
    end.call = calls_;
    taken = false;
  }
  // Otherwise the state still stands as it was where the end lies.
  if (!taken) end.checkpoint.digest = DigestState(TheWorld, frames_, in_run_);
  end.tick = elapsed_.Last();
  return end;
}

std::string SessionRecorder::Snapshot() const {
  SessionText text = text_;  // a copy: the recording goes on
  return memory_ + text.End(EndNow());
}

void SessionRecorder::Write(const std::string& text) {
  if (in_memory_) memory_ += text;
  // After the first failure nothing more goes to the file, and that first error is the one kept.
  if (!file_.IsOpen() || !error_.empty()) return;
  if (!file_.Write(text)) error_ = file_.Error();
}

int64_t SessionRecorder::Tick() {
  return elapsed_.At(Inner().PeekTicks());  // since the display opened
}

bool SessionRecorder::OpenDisplay() {
  const bool opened = Inner().OpenDisplay();
  Tick();
  return opened;
}

// Must run before the inner backend gets the call, which may end the run there; the end then lies
// before the unanswered call.
void SessionRecorder::CallBegins() {
  end_.kind = SessionEndKind::kCall;
  end_.call = calls_;
  end_.checkpoint.digest.frame = frames_;
  end_digest_taken_ = digest_every_call_;
  if (digest_every_call_) end_.checkpoint.digest = DigestState(TheWorld, frames_, in_run_);
}

void SessionRecorder::BeforeKeyTest() {
  CallBegins();
  Inner().BeforeKeyTest();
}

void SessionRecorder::AfterKeyTest(bool found) {
  Inner().AfterKeyTest(found);
  // Later tests that find the same key leave this alone: found at 7 and 8 and read at 9, it is
  // noted as visible 7, read 9.
  if (found && !visible_) visible_ = calls_;
  ++calls_;
}

void SessionRecorder::WaitForKey() {
  CallBegins();
  Inner().WaitForKey();
}

void SessionRecorder::AfterKeyRead(uint8_t code) {
  Inner().AfterKeyRead(code);
  // A read that did not wait has no start of its own: it ends the session's last call.
  SessionKey key;
  key.read = calls_;
  key.visible = visible_.value_or(calls_);
  key.code = code;
  key.tick = Tick();
  Write(text_.Key(key));
  visible_.reset();
  ++calls_;
}

void SessionRecorder::BeforePointerRead() {
  CallBegins();
  Inner().BeforePointerRead();
}

void SessionRecorder::AfterPointerRead(const MouseState& state) {
  Inner().AfterPointerRead(state);
  // The first read is always written; after that, only a change of buttons or position is.
  const bool same = last_pointer_ && last_pointer_->buttons == state.buttons &&
                    last_pointer_->x == state.x && last_pointer_->y == state.y;
  if (!same) {
    SessionPointer p;
    p.call = calls_;
    p.state = state;
    p.tick = Tick();
    Write(text_.Pointer(p));
    last_pointer_ = state;
  }
  ++calls_;
}

void SessionRecorder::SetupScreenEntered() {
  in_run_ = false;
}

void SessionRecorder::PopulationCreated(const World& world) {
  in_run_ = true;
  Write(SessionText::Checkpoint('s', DigestState(world, frames_, true)));
}

void SessionRecorder::FrameShown(int64_t frame, const World& world) {
  frames_ = frame;
  const bool due = frame % kCheckpointInterval == 0;
  if (due || digest_every_call_) {
    const StateDigest digest = DigestState(world, frame, in_run_);
    if (due) Write(SessionText::Checkpoint('f', digest));
    end_.checkpoint.digest = digest;
  }
  end_.kind = SessionEndKind::kFrame;
  end_.call = calls_;
  end_digest_taken_ = due || digest_every_call_;
}

void SessionRecorder::ProgramEnded() {
  program_ended_ = true;
}

bool SessionRecorder::Finish() {
  if (!file_.IsOpen()) return error_.empty();
  // EndNow uses the last clock reading, so a fresh one is taken first.
  Tick();
  Write(text_.End(EndNow()));
  if (!file_.Close() && error_.empty()) error_ = file_.Error();
  return error_.empty();
}
