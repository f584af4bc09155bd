#pragma once
// What a window and a web page share between the program and the person: the paced clock
// and display retrace, the detection of polling that turns it into sleeps, when to present
// the picture (the shown page with the arrow cursor), keys as PC key codes, the pointer fed
// into the driver, and the host controls. A concrete host (platform/sdl/, platform/web/)
// supplies time, events, the picture's display and the title; neither copies the other.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/framebuffer.h"
#include "platform/gif/gif_movie.h"
#include "platform/host/host_controls.h"
#include "platform/host/key_translation.h"
#include "platform/host/pacing.h"
#include "platform/host/picture.h"
#include "platform/host/pointer_feed.h"
#include "platform/host/speed_tally.h"

class HostBackend : public Backend {
 public:
  // `steady_now_ns`: the concrete host's SteadyNs() now, where running time begins.
  HostBackend(int64_t ns_since_midnight_at_start, int64_t steady_now_ns);

  void PageShown() override;
  // As fast as possible the display shows one frame a refresh, so only that frame is drawn;
  // the frames between are not (nobody would see them). Every frame is drawn at the
  // program's pace, at x4, while paused or stepping and while a movie records; and a pause
  // or a screenshot always has a drawn frame on view.
  bool PictureWanted() override;
  void BeforeKeyTest() override;
  void WaitForKey() override;
  void BeforePointerRead() override;
  void AfterPointerRead(const MouseState& state) override;
  void AfterKeyRead(uint8_t code) override;
  uint32_t ClockTicks() override;
  bool RetraceBit() override;
  uint32_t PeekTicks() override { return clock_.Value(RunningNs()); }
  void SetHostNote(const std::string& note) override;
  // While a session replays the person's keys and pointer go nowhere; the controls work.
  void SetPersonInput(bool on) override { person_input_ = on; }
  // While a script feeds the program at its input calls, a key test or pointer read that
  // finds nothing new must not then sleep until a host event (none would come).
  void SetScriptPlays(bool on) override {
    person_input_ = !on;
    polling_sleeps_ = !on;
  }
  // Off where no display retrace can be waited for (a page, drawn at the browser's own
  // pace): the retrace bit then alternates at every read, as at the faster speeds, and the
  // frame loop's one wait is the clock's tick.
  void SetRetraceWaits(bool on) { retrace_waits_ = on; }

  const ControlState& Controls() const { return controls_; }
  // The frames shown and the running time at each speed so far.
  std::array<SpeedTally::Row, 3> SpeedRows() const { return tally_.RowsAt(RunningNs()); }
  // A host control asked for by other means than a key (the page's buttons). Safe to call
  // from a host event handler; a pause begins when the program next calls the platform.
  void Control(HostControl control);
  void Control(ControlEvent event);

  // The picture as last presented: 640 x 350, 0xAARRGGBB.
  const std::vector<uint32_t>& Picture() const { return pixels_; }

 protected:
  // --- What the concrete host provides.
  // A steady clock in nanoseconds, from any origin.
  virtual int64_t SteadyNs() const = 0;
  virtual bool DisplayOpen() const = 0;
  // Hands every waiting host event to the On... calls below.
  virtual void PumpEvents() = 0;
  // Blocks until a host event may have arrived or `timeout_ms` have passed (-1: no limit),
  // then pumps.
  virtual void WaitEvents(int timeout_ms) = 0;
  // Lets the host's own work run when the program has not slept for a while (as fast as
  // possible, it never does): a page's events arrive only then. A window needs nothing.
  virtual void Breathe() {}
  // False once the display was taken away from outside (the window destroyed by another
  // program); the program then ends as after a close. Probed at most every 100 ms.
  virtual bool StillThere() { return true; }
  // Shows the picture (640 x 350, 0xAARRGGBB).
  virtual void ShowPicture(const uint32_t* picture) = 0;
  // The state changed (a frame shown, a control used). `urgent`: a control or a change of
  // phase, to be shown at once; otherwise a host may show it less often.
  virtual void ShowStatus(const RunStatus& status, const ControlState& controls, bool urgent) {
    (void)status;
    (void)controls;
    (void)urgent;
  }
  virtual void ToggleFullscreen() {}
  // The page on view as the person asked for it (640 x 350 palette indices).
  virtual void SaveScreenshot(const PagePixels& page) { (void)page; }
  // A movie the person recorded, whole (a GIF file's bytes), or why it could not be made.
  virtual void SaveMovie(const std::string& bytes) { (void)bytes; }
  virtual void MovieFailed(const std::string& reason) { (void)reason; }
  // At every present: whether the program's cursor is drawn, so a host can hide its own
  // cursor over the picture.
  virtual void CursorShown(bool visible) { (void)visible; }

  // --- Host events, called from PumpEvents.
  void OnKeyDown(const HostKeyDown& down);  // returns after any control it asks for
  void OnKeyUp();
  void OnText(std::string_view utf8);
  // `taken`: true when the key would reach the program or the host (for a page, whether
  // to keep the browser from acting on it).
  static bool KeyTaken(const HostKeyDown& down);
  void OnPointerMoved(int page_x, int page_y);
  void OnButton(uint16_t bit, bool down);
  void OnFocus(bool gained);
  void OnVisible(bool visible);
  void OnExposed();  // the picture must be drawn again
  [[noreturn]] void OnQuit();

  // At OpenDisplay: a new display, drawn at its first chance.
  void DisplayOpened(int64_t refresh_ns);
  int64_t NowNs() const { return SteadyNs() - start_ns_; }
  bool Hidden() const { return hidden_; }
  // Something outside the program happened: what the program polls may have changed.
  void Changed() {
    ++epoch_;
    watched_ = 0;
    spun_ = 0;
  }

 private:
  // The program's polls. A poll that gets the answer its kind got last time, with
  // nothing else having changed since, finds the program spinning: the host then
  // sleeps until something can change.
  enum Kind { kClock, kRetrace, kKeyTest, kPointer, kKinds };
  enum class Call { kOther, kClock };
  struct Seen {
    bool valid = false;
    uint64_t answer = 0;
    uint64_t epoch = 0;
    uint64_t serial = 0;
  };

  // Time the program has run, pauses excluded; it stands still during a pause.
  int64_t RunningNs() const { return (in_pause_ ? pause_began_ns_ : NowNs()) - paused_ns_; }
  // The tick counter now. As fast as possible it moves only when stepped and needs no time:
  // the clock is not read (the program asks for the ticks several times a frame).
  uint32_t Ticks() const { return clock_.Value(clock_.Fast() ? 0 : RunningNs()); }
  void Service();  // take events, pause if asked, then present when due
  // Pumps the host's events unless that was done within a millisecond.
  void TakeEvents(int64_t now);

 public:
  void ServeHost() override;

 private:
  bool Observe(Kind kind, uint64_t answer);
  void SleepUntilSomethingCanChange();
  void Sleep(int timeout_ms);
  void CheckStillThere(int64_t now);
  void ApplyControl(ControlEvent event);
  void ToggleMovie();
  void AddToMovie();
  void RunPaused();
  void Publish(bool urgent);

  bool PresentPending() const;
  std::optional<int64_t> PresentDeadlineNs() const;
  void PresentIfDue(int64_t now);
  void Present();

  TickClock clock_;
  RetraceEmulator retrace_;
  SpeedTally tally_;
  bool fast_retrace_ = false;
  int64_t start_ns_ = 0;
  int64_t paused_ns_ = 0;
  int64_t refresh_ns_ = kNanosPerSecond / 60;
  ControlState controls_;
  bool in_pause_ = false;
  int64_t pause_began_ns_ = 0;
  PointerFeed pointer_;

  std::array<Seen, kKinds> seen_{};
  uint64_t epoch_ = 0;         // grows with every event and every changed answer
  uint64_t fresh_serial_ = 0;  // grows with every poll that was not a repeat
  unsigned watched_ = 0;       // kinds polled since the last change
  unsigned spun_ = 0;          // kinds polled since the last fresh answer
  Call last_call_ = Call::kOther;
  uint32_t last_clock_ = 0;

  // The movie being recorded: every page shown from the moment it started.
  std::unique_ptr<GifMovie> movie_;

  // What is on the screen now.
  std::vector<uint32_t> pixels_;
  PictureComposer composer_;
  uint64_t presented_version_ = ~uint64_t{0};
  bool presented_cursor_visible_ = false;
  int presented_cursor_x_ = 0, presented_cursor_y_ = 0;
  bool dirty_ = true;              // exposed, resized or reset: present again
  bool frame_skipped_ = false;     // the frame being made is not drawn
  bool shown_frame_drawn_ = true;  // the page on view holds a drawn frame
  int drawn_page_ = 0;             // the page of the last drawn frame shown
  bool picture_forced_ = false;    // the next frame is drawn, for a pause to show it
  int64_t last_present_ns_ = -kNanosPerSecond;
  bool hidden_ = false;
  int64_t last_probe_ns_ = 0;
  int64_t last_rest_ns_ = 0;               // when the program last slept or breathed
  int64_t last_pump_ns_ = -1'000'000'000;  // when the host's events were last taken
  int64_t last_served_ns_ = 0;
  RunStatus::State published_state_ = RunStatus::State::kSetup;
  uint64_t published_version_ = 0;

  bool drop_text_ = false;  // the text of a key already taken from its key-down
  bool quitting_ = false;
  bool person_input_ = true;
  bool polling_sleeps_ = true;
  bool retrace_waits_ = true;
};

// A pointer answer packed into one value, to tell whether the program got the same again.
uint64_t PointerAnswer(const MouseState& state);
