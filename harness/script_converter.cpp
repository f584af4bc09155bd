/*
 * Follows a session's keyboard tests and reads, pointer reads and phase changes, and writes script
 * lines meant to give the same input again. The Before calls note whether the call before them
 * brought nothing (an idle call), and the After calls use that to choose the frame at which a
 * script could deliver the event. Emit puts the `setup` and `at` gates before the events. Input
 * that has no exact place in a script is counted, and Notes reports it at the head of the text
 * that Write saves.
 */
#include "harness/script_converter.h"

#include "harness/script.h"
#include "platform/quoted_path.h"

namespace {

// The script's own word for a code where it has one.
std::string KeyLine(uint8_t code) {
  switch (code) {
    case 32:
      return "key SPACE";
    case 13:
      return "key ENTER";
    case 27:
      return "key ESC";
    case 8:
      return "key BACKSPACE";
    case 9:
      return "key TAB";
    default:
      break;
  }
  // 65 gives `key A`, but 35 gives `code 35`, since a '#' would start a comment. Codes outside
  // visible ASCII, 0 included, are written as numbers too.
  if (code > 32 && code < 127 && code != '#') return std::string("key ") + static_cast<char>(code);
  return "code " + std::to_string(code);
}

// Gives the letters in the order L, R, M, or the "-" by which `hold` says that no button is down.
std::string Buttons(uint16_t buttons) {
  std::string text;
  if (buttons & kLeftButtonBit) text += 'L';
  if (buttons & kRightButtonBit) text += 'R';
  if (buttons & kMiddleButtonBit) text += 'M';
  return text.empty() ? "-" : text;
}

}  // namespace

// Adds an event line, with a gate line before it when the place has changed: two keys at frame 12
// share one `at 12`. Returns the event line's index, by which AfterPointerRead can rewrite a click
// as a hold.
size_t ScriptConverter::Emit(const Context& at, const std::string& line) {
  if (at.phase == Phase::kBetween) return lines_.size();
  const bool same_gate =
      gated_ && gate_.phase == at.phase &&
      (at.phase == Phase::kSetup ? gate_.setup == at.setup : gate_.frame == at.frame);
  if (!same_gate) {
    lines_.push_back(at.phase == Phase::kSetup ? "setup" : "at " + std::to_string(at.frame));
    gate_ = at;
    gated_ = true;
  }
  lines_.push_back(line);
  // Gate lines are not counted, so the summary gives the number of events alone.
  ++events_;
  return lines_.size() - 1;
}

void ScriptConverter::BeforeKeyTest() {
  // Saved before the call, because AfterKeyTest overwrites `brought_nothing_` with this call's own
  // result.
  call_idle_ = brought_nothing_;
  if (now_.phase == Phase::kFrames) this_frame_.key_test_idle = call_idle_;
  Inner().BeforeKeyTest();
}

void ScriptConverter::BeforePointerRead() {
  call_idle_ = brought_nothing_;
  if (now_.phase == Phase::kFrames) this_frame_.pointer_read_idle = call_idle_;
  Inner().BeforePointerRead();
}

// Finds the frame to gate a key at, and whether that is exact. For a key seen at frame 20: if that
// key test was idle, the gate is 20. Failing that, it is 19 if the pointer read of frame 19 was
// idle and its key test could not have taken the key. Otherwise it is 20, marked as not exact.
std::pair<int64_t, bool> ScriptConverter::KeyGate() const {
  const int64_t frame = now_.frame;
  // Given at this key test itself.
  if (this_frame_.key_test_idle) return {frame, true};
  // Given at the last frame's pointer read: that frame's key test must not take it, being
  // busy or not idle, and what came before must be taken by then.
  const bool key_test_busy = delivered_frame_ == frame - 1 && delivered_slot_ == Slot::kKeyTest &&
                             delivered_taken_at_once_;
  if (last_frame_.pointer_read_idle && (key_test_busy || !last_frame_.key_test_idle)) {
    return {frame - 1, true};
  }
  return {frame, false};  // a frame later than in the session
}

void ScriptConverter::Delivered(int64_t frame, Slot slot, bool taken_at_once) {
  delivered_frame_ = frame;
  delivered_slot_ = slot;
  delivered_taken_at_once_ = taken_at_once;
}

void ScriptConverter::AfterKeyTest(bool found) {
  Inner().AfterKeyTest(found);
  brought_nothing_ = !found;
  // The first test that finds the key fixes its place; later tests before the read do not move it.
  // The gate is worked out now, while the records of this frame and the last still fit.
  if (found && !visible_) {
    visible_ = now_;
    if (now_.phase == Phase::kFrames) visible_gate_ = KeyGate();
  }
}

void ScriptConverter::AfterKeyRead(uint8_t code) {
  Inner().AfterKeyRead(code);
  brought_nothing_ = false;
  Context at = visible_.value_or(now_);
  visible_.reset();
  // Between phases the program empties the keyboard: a script has no gate there.
  if (at.phase == Phase::kBetween) {
    ++dropped_keys_;
    return;
  }
  std::string line = KeyLine(code);
  if (at.phase == Phase::kFrames) {
    const auto [frame, exact] = visible_gate_;
    // A gate earlier than the frame where the key was seen means that it was delivered at the
    // pointer read of that earlier frame. This is recorded so that later events do not count on
    // the same slot.
    Delivered(frame, frame == at.frame ? Slot::kKeyTest : Slot::kPointerRead, true);
    at.frame = frame;
    if (!exact) {
      line += "  # the script gives it a frame later than the session had it";
      ++inexact_;
    }
  }
  Emit(at, line);
}

void ScriptConverter::AfterPointerRead(const MouseState& state) {
  Inner().AfterPointerRead(state);
  // The first read has nothing to compare with and so counts as bringing something.
  const bool same =
      last_ && state.buttons == last_->buttons && state.x == last_->x && state.y == last_->y;
  brought_nothing_ = same;
  if (last_ && state.buttons == last_->buttons && (state.x != last_->x || state.y != last_->y)) {
    ++moves_;
  }
  last_ = state;
  if (press_) {
    // The read after a press tells a click (up again) from a hold.
    const MouseState press = *press_;
    press_.reset();
    // Up again at the next read: the click line already says it all, so no `release` is written.
    if (state.buttons == 0) {
      buttons_ = 0;
      return;
    }
    // Still down: a press first written as `click 10 20 L` becomes `hold 10 20 L`, at the place of
    // the press and not where the pointer is now.
    if (press_line_ < lines_.size()) {
      lines_[press_line_] = "hold " + std::to_string(press.x) + " " + std::to_string(press.y) +
                            " " + Buttons(press.buttons);
    }
    // With the press as the known state, a change of buttons since then goes on below and gets a
    // line of its own.
    buttons_ = press.buttons;
  }
  if (state.buttons == buttons_) return;
  if (now_.phase == Phase::kFrames) {
    // Given at this frame's key test or at this read, whichever is idle and free.
    const bool key_test_free = this_frame_.key_test_idle && delivered_frame_ != now_.frame;
    if (key_test_free || call_idle_) {
      Delivered(now_.frame, key_test_free ? Slot::kKeyTest : Slot::kPointerRead,
                state.buttons == 0);
    } else {
      ++inexact_;
    }
  }
  // A press from no buttons is written as a click for now; the next read decides whether it stays
  // one.
  if (buttons_ == 0) {
    press_ = state;
    press_line_ = Emit(now_, "click " + std::to_string(state.x) + " " + std::to_string(state.y) +
                                 " " + Buttons(state.buttons));
  } else if (state.buttons == 0) {
    Emit(now_, "release");
  } else {
    Emit(now_, "hold " + std::to_string(state.x) + " " + std::to_string(state.y) + " " +
                   Buttons(state.buttons));
  }
  buttons_ = state.buttons;
}

void ScriptConverter::SetupScreenEntered() {
  now_.phase = Phase::kSetup;
  // The number tells one setup screen from the next, so that Emit writes a new `setup` gate for
  // each.
  ++now_.setup;
}

void ScriptConverter::SetupScreenLeft() {
  now_.phase = Phase::kBetween;
}

void ScriptConverter::FrameBegins(int64_t frame) {
  now_.phase = Phase::kFrames;
  now_.frame = frame;
  // Must come before the reset below, as KeyGate looks back at the calls of the frame before.
  last_frame_ = this_frame_;
  this_frame_ = FrameCalls{};
}

void ScriptConverter::FrameShown(int64_t frame, const World& world) {
  (void)world;
  frames_ = frame;
}

// Gives comment lines, which a script reader skips, or an empty text when nothing was left out or
// moved.
std::string ScriptConverter::Notes() const {
  std::string notes;
  if (dropped_keys_ > 0) {
    notes += "# Left out: " + std::to_string(dropped_keys_) +
             " key code(s) read while the program emptied its keyboard between phases; the "
             "program dropped them, and a script has no gate there.\n";
  }
  if (inexact_ > 0) {
    notes += "# Not exact: " + std::to_string(inexact_) +
             " event(s) of the frame loop come a frame later than in the session, where a "
             "script can deliver nothing at that frame (see the lines so marked).\n";
  }
  if (moves_ > 0) {
    notes += "# Left out: " + std::to_string(moves_) +
             " pointer move(s) with no button change; the run keeps nothing of them.\n";
  }
  return notes;
}

std::string ScriptConverter::Text() const {
  std::string all = Notes();
  for (const std::string& line : lines_) all += line + "\n";
  return all;
}

Status ScriptConverter::Write(const std::string& path, uint32_t seed, bool mouse,
                              std::string& summary, const WholeFileAbandon& abandon) const {
  std::string head = "# Written from a session by evofield-headless --to-script.\n";
  // A session that ended inside the frames ends there; one that ended at a setup screen
  // ends where the script runs out, or with the quit.
  const int64_t limit = now_.phase == Phase::kFrames ? frames_ : 0;
  head += "# Run it with --frames " + std::to_string(limit) + " to end where the session does";
  if (seed != 0) head += ", --seed " + std::to_string(seed);
  if (!mouse) head += ", --no-mouse";
  head += ".\n";
  // Needed for the summary's hint alone: Text puts the notes into the file itself.
  const std::string notes = Notes();
  const std::string all = head + Text();
  // On a failure `summary` is left untouched and the status says which path could not be written.
  if (const Status written = WriteWholeFile(path, all, abandon); !written) {
    return written.Within("--to-script: cannot write '" + PrintablePath(path) + "': ");
  }
  summary = "to-script: " + path + ": " + std::to_string(events_) + " events; run it with " +
            "--frames " + std::to_string(limit);
  if (!notes.empty()) summary += " (see its comments for what it leaves out)";
  return {};
}
