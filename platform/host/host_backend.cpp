#include "platform/host/host_backend.h"

#include "platform/display.h"
#include "platform/host/picture.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace {
// How often a host that waits long without drawing makes sure its display still exists.
constexpr int64_t kProbeIntervalNs = 100'000'000;
// The longest a program that never sleeps keeps the host from its own work.
constexpr int64_t kBreatheIntervalNs = 15'000'000;
// How often a program that does not sleep has the host's events taken: as fast as possible
// it polls many times a millisecond, and asking the host each time was most of its work.
constexpr int64_t kPumpIntervalNs = 1'000'000;
}  // namespace

uint64_t PointerAnswer(const MouseState& state) {
  return static_cast<uint64_t>(state.buttons) << 32 |
         static_cast<uint64_t>(static_cast<uint16_t>(state.x)) << 16 |
         static_cast<uint16_t>(state.y);
}

HostBackend::HostBackend(int64_t ns_since_midnight_at_start, int64_t steady_now_ns)
    : clock_(ns_since_midnight_at_start),
      start_ns_(steady_now_ns),
      pixels_(static_cast<size_t>(kScreenWidth) * kScreenHeight) {}

void HostBackend::DisplayOpened(int64_t refresh_ns) {
  if (refresh_ns > 0) refresh_ns_ = refresh_ns;
  quitting_ = false;
  dirty_ = true;
  hidden_ = false;
  Publish(true);
}

bool HostBackend::PictureWanted() {
  bool wanted = true;
  if (DisplayOpen() && clock_.Fast() && !movie_ && !picture_forced_ && !controls_.paused &&
      !controls_.step_pending) {
    // Decided as the frame begins: drawn when its present will be due.
    wanted = NowNs() >= last_present_ns_ + refresh_ns_;
  }
  frame_skipped_ = !wanted;
  return wanted;
}

void HostBackend::PageShown() {
  last_call_ = Call::kOther;
  shown_frame_drawn_ = !frame_skipped_;
  frame_skipped_ = false;
  tally_.FrameShown(shown_frame_drawn_);
  if (!DisplayOpen()) return;
  const bool forced = picture_forced_ && shown_frame_drawn_;
  if (shown_frame_drawn_) {
    drawn_page_ = Screen().ShownPage();
    picture_forced_ = false;
  }
  if (movie_) AddToMovie();
  const int64_t now = NowNs();
  TakeEvents(now);
  // Each frame is shown once; the fastest speed shows no more frames than the display can.
  if (forced && !hidden_) {
    Present();
  } else if (clock_.Fast()) {
    PresentIfDue(now);
  } else if (!hidden_) {
    Present();
  }
  // A step ends here: the pause begins at the next platform call, once the program has
  // counted this frame, so the status shows the frame that is on view.
  ApplyControl(ControlEvent::kFrameShown);
}

void HostBackend::BeforeKeyTest() {
  last_call_ = Call::kOther;
  Service();
  // A key that waits is about to be read (the setup screen tests twice before it reads):
  // testing it again is no spin, and a sleep would last until the next event.
  if (Observe(kKeyTest, Keys().Available()) && polling_sleeps_ && !Keys().Available()) {
    SleepUntilSomethingCanChange();
    Observe(kKeyTest, Keys().Available());
  }
}

void HostBackend::WaitForKey() {
  last_call_ = Call::kOther;
  for (;;) {
    Service();
    pointer_.ProgramWaitsForKey(TheMouseDriver());
    if (Keys().Available()) return;
    Sleep(WaitTimeoutMs(NowNs(), {PresentDeadlineNs()}));
  }
}

void HostBackend::AfterKeyRead(uint8_t /*code*/) {
  last_call_ = Call::kOther;
  // A key taken is the program moving on, not spinning: a single key test after it (the
  // emptying of the buffer as the setup screen ends) must not sleep until some event.
  Changed();
}

void HostBackend::BeforePointerRead() {
  last_call_ = Call::kOther;
  pointer_.ProgramReadsPointer();
  Service();
  const MouseDriver& d = TheMouseDriver();
  const uint64_t answer = PointerAnswer({d.HeldButtons(), d.X(), d.Y()});
  const Seen& seen = seen_[kPointer];
  if (seen.valid && answer == seen.answer && seen.epoch == epoch_ && seen.serial == fresh_serial_ &&
      polling_sleeps_) {
    watched_ |= 1u << kPointer;
    spun_ |= 1u << kPointer;
    SleepUntilSomethingCanChange();
  }
}

void HostBackend::AfterPointerRead(const MouseState& state) {
  // What the read really gave, a latched click included, is the answer to compare with.
  Observe(kPointer, PointerAnswer(state));
}

uint32_t HostBackend::ClockTicks() {
  const bool again = last_call_ == Call::kClock;
  last_call_ = Call::kClock;
  if (!DisplayOpen()) return clock_.Value(RunningNs());
  Service();
  // The fastest speed: a clock polled twice in a row is a pacing wait; it gets its tick at
  // once.
  if (clock_.Fast() && again && Ticks() == last_clock_) clock_.Step();
  uint32_t ticks = Ticks();
  if (Observe(kClock, ticks) && !clock_.Fast()) {
    SleepUntilSomethingCanChange();
    ticks = clock_.Value(RunningNs());
    Observe(kClock, ticks);
  }
  last_clock_ = ticks;
  return ticks;
}

bool HostBackend::RetraceBit() {
  last_call_ = Call::kOther;
  if (!DisplayOpen()) return retrace_.Read(RunningNs());
  Service();
  if (controls_.speed != Speed::kNormal || !retrace_waits_) {
    // Faster than the PC does not wait for the display either.
    fast_retrace_ = !fast_retrace_;
    return fast_retrace_;
  }
  bool bit = retrace_.Read(RunningNs());
  if (Observe(kRetrace, bit ? 1 : 0)) {
    SleepUntilSomethingCanChange();
    bit = retrace_.Read(RunningNs());
    Observe(kRetrace, bit ? 1 : 0);
  }
  return bit;
}

void HostBackend::Control(HostControl control) {
  switch (control) {
    case HostControl::kToggleFullscreen:
      ToggleFullscreen();
      OnExposed();
      break;
    case HostControl::kScreenshot: {
      const Framebuffer& screen = Screen();
      SaveScreenshot(screen.Page(shown_frame_drawn_ ? screen.ShownPage() : drawn_page_));
      break;
    }
    case HostControl::kToggleMovie:
      ToggleMovie();
      break;
    case HostControl::kPause:
      ApplyControl(ControlEvent::kPause);
      break;
    case HostControl::kStep:
      ApplyControl(ControlEvent::kStep);
      break;
    case HostControl::kToggleFast:
      ApplyControl(ControlEvent::kToggleFast);
      break;
    case HostControl::kToggleFour:
      ApplyControl(ControlEvent::kToggleFour);
      break;
    case HostControl::kNone:
      break;
  }
}

void HostBackend::ToggleMovie() {
  if (!movie_) {
    // One picture a frame, at the program's pace; the first is what is on view now.
    movie_ = std::make_unique<GifMovie>(1, 1);
    controls_.recording_movie = true;
    AddToMovie();
  } else {
    std::string bytes;
    const bool made = movie_->Finish(bytes);
    const std::string error = movie_->Error();
    movie_.reset();
    controls_.recording_movie = false;
    if (made) {
      SaveMovie(bytes);
    } else {
      MovieFailed(error);
    }
  }
  Publish(true);
}

void HostBackend::AddToMovie() {
  const Framebuffer& screen = Screen();
  if (movie_->Add(screen.Page(screen.ShownPage()))) return;
  // Out of memory: the recording ends with what could not be kept said.
  MovieFailed(movie_->Error());
  movie_.reset();
  controls_.recording_movie = false;
  Publish(true);
}

void HostBackend::Control(ControlEvent event) {
  ApplyControl(event);
}

void HostBackend::ApplyControl(ControlEvent event) {
  const bool frames = TheRunStatus().state == RunStatus::State::kRunning;
  const ControlState next = NextControlState(controls_, event, frames);
  const bool changed = next.paused != controls_.paused ||
                       next.step_pending != controls_.step_pending || next.speed != controls_.speed;
  // Every frame shown comes here: the clock is read only for a change of speed.
  if (next.speed != clock_.CurrentSpeed()) {
    const int64_t running = RunningNs();
    tally_.SpeedFrom(next.speed, running);
    clock_.SetSpeed(next.speed, running);
  }
  controls_ = next;
  if (changed) {
    Changed();
    Publish(true);
  }
}

void HostBackend::Service() {
  if (quitting_) throw ProgramExit{0};
  // The clock read once for all of this: as fast as possible it is read very often.
  int64_t now = NowNs();
  CheckStillThere(now);
  if (!DisplayOpen()) return;
  if (now - last_rest_ns_ > kBreatheIntervalNs) {
    Breathe();
    now = last_rest_ns_ = NowNs();
  }
  TakeEvents(now);
  if (TheRunStatus().version != published_version_) Publish(false);
  if (controls_.paused && !in_pause_) {
    if (shown_frame_drawn_) {
      RunPaused();
      now = NowNs();
    } else {
      picture_forced_ = true;  // the pause begins once the next frame, drawn, is on view
    }
  }
  PresentIfDue(now);
}

void HostBackend::ServeHost() {
  // Often enough that a close, a pause or a signal is answered at once; rarely enough to
  // cost a replay nothing.
  constexpr int64_t kServeIntervalNs = 2'000'000;
  const int64_t now = NowNs();
  if (now - last_served_ns_ < kServeIntervalNs) return;
  last_served_ns_ = now;
  // A replay's calls never sleep: now and then the host waits for nothing, so that a page
  // hands the browser a turn of its own (its input, a click on Pause) and not only a breath.
  if (now - last_rest_ns_ > kBreatheIntervalNs) {
    Sleep(1);
    return;
  }
  Service();
}

void HostBackend::TakeEvents(int64_t now) {
  if (now - last_pump_ns_ < kPumpIntervalNs) return;
  last_pump_ns_ = now;
  PumpEvents();
}

void HostBackend::CheckStillThere(int64_t now) {
  if (now - last_probe_ns_ < kProbeIntervalNs) return;
  last_probe_ns_ = now;
  if (DisplayOpen() && !StillThere()) OnQuit();
}

bool HostBackend::Observe(Kind kind, uint64_t answer) {
  Seen& seen = seen_[kind];
  const bool repeat = seen.valid && seen.answer == answer && seen.epoch == epoch_;
  // Spinning means only repeats since this kind's last poll. A fresh answer of another
  // kind in between (the frame's first clock read after the pacing wait's last) is not.
  const bool idle = repeat && seen.serial == fresh_serial_;
  if (!repeat) {
    if (!seen.valid || seen.answer != answer) Changed();
    ++fresh_serial_;
    spun_ = 0;
  }
  seen = {true, answer, epoch_, fresh_serial_};
  watched_ |= 1u << kind;
  spun_ |= 1u << kind;
  return idle;
}

void HostBackend::SleepUntilSomethingCanChange() {
  // Only the edges of what the program is watching can end its wait; input and the
  // picture's next present can always matter.
  // A spin that polls the clock or the retrace waits for their edges only: the retraces
  // during a wait for the clock's tick need not wake the host. A spin of input polls alone
  // may be none (two reads of the pointer in a row), so the edges of everything polled
  // since the last change still end its wait.
  constexpr unsigned kEdges = 1u << kClock | 1u << kRetrace;
  const unsigned watched = (spun_ & kEdges) != 0 ? spun_ : watched_;
  const int64_t running = RunningNs();
  std::optional<int64_t> tick_edge, retrace_edge;
  if ((watched & (1u << kClock)) != 0) {
    if (const auto edge = clock_.NextEdgeNs(running)) tick_edge = *edge - running;
  }
  if ((watched & (1u << kRetrace)) != 0)
    retrace_edge = RetraceEmulator::NextEdgeNs(running) - running;
  const int64_t now = NowNs();
  auto from_now = [now](std::optional<int64_t> delta) -> std::optional<int64_t> {
    if (!delta) return std::nullopt;
    return now + *delta;
  };
  Sleep(WaitTimeoutMs(now, {from_now(tick_edge), from_now(retrace_edge), PresentDeadlineNs()}));
}

void HostBackend::Sleep(int timeout_ms) {
  WaitEvents(timeout_ms);  // which takes the events that came meanwhile
  last_rest_ns_ = last_pump_ns_ = NowNs();
  Service();
}

void HostBackend::RunPaused() {
  // Everything stands still, the clock included, until the pause ends; keys and clicks
  // made meanwhile are taken by the pause. The host still redraws and can be closed.
  pause_began_ns_ = NowNs();
  in_pause_ = true;
  while (controls_.paused) {
    if (quitting_) break;
    if (dirty_ && !hidden_) Present();
    // A display taken away sends no event while nothing is drawn: look now and then.
    WaitEvents(static_cast<int>(kProbeIntervalNs / 1'000'000));
    CheckStillThere(NowNs());
  }
  paused_ns_ += NowNs() - pause_began_ns_;
  in_pause_ = false;
  clock_.SetSpeed(controls_.speed, RunningNs());
  Changed();
  if (quitting_) throw ProgramExit{0};
}

void HostBackend::Publish(bool urgent) {
  // A change of phase is shown at once.
  urgent = urgent || TheRunStatus().state != published_state_;
  published_state_ = TheRunStatus().state;
  published_version_ = TheRunStatus().version;
  ShowStatus(TheRunStatus(), controls_, urgent);
}

void HostBackend::SetHostNote(const std::string& note) {
  controls_.note = note;
  Publish(true);
}

void HostBackend::OnKeyDown(const HostKeyDown& down) {
  Changed();
  drop_text_ = false;
  const KeyAction action = TranslateKeyDown(down);
  if (!person_input_) {
    if (action.kind == KeyAction::Kind::kControl) Control(action.control);
    drop_text_ = true;
    return;
  }
  if (in_pause_) {
    // The pause takes every key: a control does its work, any other key continues.
    if (action.kind == KeyAction::Kind::kControl) {
      Control(action.control);
    } else if (down.key != HostKey::kModifier && !down.repeat) {
      ApplyControl(ControlEvent::kOtherKey);
    }
    drop_text_ = true;
    return;
  }
  switch (action.kind) {
    case KeyAction::Kind::kNothing:
      return;
    case KeyAction::Kind::kChar:
      if (person_input_) Keys().PushChar(action.code);
      break;
    case KeyAction::Kind::kExtended:
      if (person_input_) Keys().PushExtended(action.code);
      break;
    case KeyAction::Kind::kControl:
      Control(action.control);
      break;
  }
  // The key has been taken; any text it also types must not arrive a second time.
  drop_text_ = true;
}

bool HostBackend::KeyTaken(const HostKeyDown& down) {
  return TranslateKeyDown(down).kind != KeyAction::Kind::kNothing;
}

void HostBackend::OnKeyUp() {
  Changed();
  drop_text_ = false;
}

void HostBackend::OnText(std::string_view utf8) {
  Changed();
  if (drop_text_ || in_pause_ || !person_input_) {
    drop_text_ = false;
    return;
  }
  for (uint8_t code : TranslateText(utf8)) Keys().PushChar(code);
}

void HostBackend::OnPointerMoved(int page_x, int page_y) {
  Changed();
  if (person_input_) TheMouseDriver().HostMoveTo(page_x, page_y);
}

void HostBackend::OnButton(uint16_t bit, bool down) {
  Changed();
  if (!person_input_) return;
  if (!down) {
    pointer_.Release(TheMouseDriver(), bit);
  } else if (!in_pause_) {  // a click into the pause is dropped
    pointer_.Press(TheMouseDriver(), bit, NowNs());
  }
}

void HostBackend::OnFocus(bool gained) {
  Changed();
  if (!person_input_) return;
  if (gained) {
    pointer_.FocusGained(NowNs());
  } else {
    pointer_.FocusLost(TheMouseDriver());
  }
}

void HostBackend::OnVisible(bool visible) {
  Changed();
  hidden_ = !visible;
  if (visible) dirty_ = true;
}

void HostBackend::OnExposed() {
  Changed();
  dirty_ = true;
}

void HostBackend::OnQuit() {
  quitting_ = true;
  throw ProgramExit{0};
}

bool HostBackend::PresentPending() const {
  if (hidden_) return false;
  if (!shown_frame_drawn_) return dirty_;  // nothing new on view: at most the last frame again
  const MouseDriver& d = TheMouseDriver();
  const bool cursor = d.CursorVisible();
  return dirty_ || presented_version_ != Screen().ShownVersion() ||
         cursor != presented_cursor_visible_ ||
         (cursor && (d.X() != presented_cursor_x_ || d.Y() != presented_cursor_y_));
}

std::optional<int64_t> HostBackend::PresentDeadlineNs() const {
  if (!PresentPending()) return std::nullopt;
  return last_present_ns_ + refresh_ns_;
}

void HostBackend::PresentIfDue(int64_t now) {
  if (now >= last_present_ns_ + refresh_ns_ && PresentPending()) Present();
}

void HostBackend::Present() {
  const MouseDriver& d = TheMouseDriver();
  const Framebuffer& screen = Screen();
  presented_version_ = screen.ShownVersion();
  presented_cursor_visible_ = d.CursorVisible();
  presented_cursor_x_ = d.X();
  presented_cursor_y_ = d.Y();
  dirty_ = false;
  last_present_ns_ = NowNs();
  CursorShown(presented_cursor_visible_);
  composer_.Compose(screen.Page(shown_frame_drawn_ ? screen.ShownPage() : drawn_page_),
                    presented_cursor_visible_, presented_cursor_x_, presented_cursor_y_,
                    pixels_.data());
  ShowPicture(pixels_.data());
}
