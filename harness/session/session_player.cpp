/*
 * Runs the program on a recorded session, with `calls_`, the count of completed input calls, as
 * the position in it. The hooks before a call put the key or pointer state due at that position
 * where the program will read it, and the hooks after a call move the position on. The observer
 * calls compare the state with the session's digests at run starts, frames and the end. Until the
 * handover a disagreement ends the program through Part; after it the hooks just pass calls on and
 * keep the counters.
 */
#include "harness/session/session_player.h"

#include <cstdlib>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "sim/world.h"

SessionPlayer::SessionPlayer(Backend& inner, const Session& session, bool paced, Hooks hooks,
                             int64_t most_idle_calls)
    : ForwardingBackend(inner),
      session_(session),
      paced_(paced),
      hooks_(std::move(hooks)),
      most_idle_calls_(most_idle_calls) {}

bool SessionPlayer::OpenDisplay() {
  const bool opened = Inner().OpenDisplay();
  // Off before the program makes an input call, so that the person's keys cannot mix with the
  // session's.
  Inner().SetPersonInput(false);
  // The result is dropped: this first clock reading is the zero that recorded ticks are compared
  // with.
  Elapsed();
  return opened;
}

int64_t SessionPlayer::Elapsed() {
  return elapsed_.At(Inner().PeekTicks());  // since the display opened
}

// Returns at once when not paced or when the tick has already passed, so a late replay catches up.
void SessionPlayer::PaceTo(int64_t tick) {
  // The backend's clock wait keeps the window alive meanwhile: it draws, pauses, goes fast
  // and closes as the person asks.
  while (paced_ && Elapsed() < tick) Inner().ClockTicks();
}

void SessionPlayer::Part(const std::string& message) {
  hooks_.mismatch(message);
  std::abort();  // the hook ends the program
}

void SessionPlayer::Check(const SessionCheckpoint& checkpoint, const StateDigest& now,
                          const char* what) {
  if (checkpoint.digest.whole == now.whole) return;
  const int64_t frame = checkpoint.digest.frame;
  std::string message = "session:" + std::to_string(checkpoint.line) + ": the replay parts from " +
                        "the session at " + what + ", frame " + std::to_string(frame);
  if (now.frame != frame) message += " (the replay is at frame " + std::to_string(now.frame) + ")";
  Part(message + ": " + checkpoint.digest.Difference(now) + " differ");
}

void SessionPlayer::Reached() {
  // Set before the hook is called, since the hook need not return.
  handed_over_ = true;
  if (hooks_.ended()) Inner().SetPersonInput(true);
}

bool SessionPlayer::EndsHere() {
  const SessionEnd& end = session_.end;
  if (end.kind == SessionEndKind::kCall && calls_ == end.call) {
    Check(end.checkpoint, DigestState(TheWorld, frames_, in_run_), "its end");
    Reached();
    return true;
  }
  // For an end of another kind, `end.call` is the first call the session does not cover. With 40,
  // calls 0 to 39 are answered, and beginning call 40 without a handover means the quit or the
  // last frame never came as recorded.
  if (calls_ >= end.call) {
    Part("the replay goes on past the session's end (input call " + std::to_string(end.call) +
         ", frame " + std::to_string(end.checkpoint.digest.frame) + "); it is at frame " +
         std::to_string(frames_));
  }
  return false;
}

// Holds at most one session key in the buffer. A key with visible 7 and read 9 is pushed at call
// 7, is found by the tests 7 and 8, and makes way for the next one only when AfterKeyRead sees it
// taken.
void SessionPlayer::PushKeyIfDue() {
  if (key_in_buffer_ || next_key_ >= session_.keys.size()) return;
  const SessionKey& key = session_.keys[next_key_];
  if (key.visible > calls_) return;
  PaceTo(key.tick);
  Keys().PushCode(key.code);
  key_in_buffer_ = true;
  idle_calls_ = 0;
}

void SessionPlayer::Answering() {
  Inner().ServeHost();
  // Counted before anything is delivered; a delivery then sets the count back to 0. With a limit
  // of 3, the fourth empty call in a row parts.
  if (++idle_calls_ > most_idle_calls_) Undeliverable();
}

void SessionPlayer::Undeliverable() {
  // The session's next line: the first of the next key, pointer entry and the end.
  int32_t line = session_.end.line;
  int64_t call = session_.end.call;
  // Strict comparisons: at equal call numbers the end is named before a key, and a key before a
  // pointer entry.
  if (next_key_ < session_.keys.size() && session_.keys[next_key_].visible < call) {
    line = session_.keys[next_key_].line;
    call = session_.keys[next_key_].visible;
  }
  if (next_pointer_ < session_.pointers.size() && session_.pointers[next_pointer_].call < call) {
    line = session_.pointers[next_pointer_].line;
    call = session_.pointers[next_pointer_].call;
  }
  Part("session:" + std::to_string(line) + ": input call " + std::to_string(call) +
       " cannot be delivered: at frame " + std::to_string(frames_) + " the program has made " +
       std::to_string(most_idle_calls_) + " input calls in a row with nothing to give it, " +
       "and is at call " + std::to_string(calls_));
}

void SessionPlayer::BeforeKeyTest() {
  if (handed_over_ || EndsHere()) {
    Inner().BeforeKeyTest();
    return;
  }
  Answering();
  PushKeyIfDue();
}

void SessionPlayer::AfterKeyTest(bool found) {
  Inner().AfterKeyTest(found);
  ++calls_;
}

void SessionPlayer::WaitForKey() {
  if (handed_over_ || EndsHere()) {
    Inner().WaitForKey();
    return;
  }
  Answering();
  PushKeyIfDue();
  // The key must be there by now, pushed at an earlier test or just above, because no later call
  // could bring it while the program waits.
  if (!Keys().Available()) {
    Part("at frame " + std::to_string(frames_) +
         " the program waits for a key where the session has none");
  }
}

void SessionPlayer::AfterKeyRead(uint8_t code) {
  Inner().AfterKeyRead(code);
  if (!handed_over_ && key_in_buffer_) {
    key_in_buffer_ = false;
    ++next_key_;
    idle_calls_ = 0;
  }
  ++calls_;
}

void SessionPlayer::BeforePointerRead() {
  if (handed_over_ || EndsHere()) {
    Inner().BeforePointerRead();
    return;
  }
  Answering();
  const auto& pointers = session_.pointers;
  // Entries at calls 4 and 9 give the first state to reads 4 to 8 and the second from 9 on. If
  // several have come due since the last read, the latest wins.
  while (next_pointer_ < pointers.size() && pointers[next_pointer_].call <= calls_) {
    PaceTo(pointers[next_pointer_].tick);
    pointer_ = pointers[next_pointer_].state;
    ++next_pointer_;
    idle_calls_ = 0;
  }
  TheMouseDriver().HostSetState(pointer_);
}

void SessionPlayer::AfterPointerRead(const MouseState& state) {
  Inner().AfterPointerRead(state);
  ++calls_;
}

void SessionPlayer::SetupScreenEntered() {
  in_run_ = false;
}

void SessionPlayer::PopulationCreated(const World& world) {
  in_run_ = true;
  idle_calls_ = 0;
  if (handed_over_) return;
  if (next_start_ >= session_.starts.size()) {
    Part("at frame " + std::to_string(frames_) + " a run starts that the session does not have");
  }
  Check(session_.starts[next_start_++], DigestState(world, frames_, true), "a run's start");
}

void SessionPlayer::FrameShown(int64_t frame, const World& world) {
  // Kept up even after the handover, as are `calls_` and `in_run_`.
  frames_ = frame;
  idle_calls_ = 0;
  if (handed_over_) return;
  const SessionEnd& end = session_.end;
  if (frame > end.checkpoint.digest.frame) {
    Part("the replay has drawn frame " + std::to_string(frame) + ", past the session's end at " +
         "frame " + std::to_string(end.checkpoint.digest.frame));
  }
  if (frame % kCheckpointInterval == 0) {
    const auto& frames = session_.frames;
    if (next_frame_ >= frames.size() || frames[next_frame_].digest.frame != frame) {
      Part("the session has no checkpoint at frame " + std::to_string(frame));
    }
    Check(frames[next_frame_++], DigestState(world, frame, in_run_), "a checkpoint");
  }
  // The call count must match as well as the frame. If it does not, the replay goes on and parts
  // at the next frame or at call `end.call`.
  if (end.kind == SessionEndKind::kFrame && calls_ == end.call &&
      frame == end.checkpoint.digest.frame) {
    Check(end.checkpoint, DigestState(world, frame, in_run_), "its end");
    Reached();
  }
}

void SessionPlayer::ProgramEnded() {
  if (handed_over_) return;
  const SessionEnd& end = session_.end;
  if (end.kind != SessionEndKind::kQuit || calls_ != end.call) {
    Part("the program quit at frame " + std::to_string(frames_) + ", before the session's end");
  }
  // Digested as outside a run, since a quit end lies on a setup screen.
  Check(end.checkpoint, DigestState(TheWorld, frames_, false), "its end");
  Reached();
}
