#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/pacing.h"
#include "platform/sdl/picture.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/x11_guard.h"

namespace {

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Local time of day, so the tick counter starts where the PC's would have stood.
int64_t NsSinceLocalMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  if (!LocalTime(t, local)) return 0;
  const int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
  const int64_t sub_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             now.time_since_epoch() % std::chrono::seconds(1))
                             .count();
  return seconds * kNanosPerSecond + std::max<int64_t>(sub_ns, 0);
}

HostKeyDown ToHostKey(const SDL_KeyboardEvent& e) {
  HostKeyDown down;
  const SDL_Keycode sym = e.keysym.sym;
  const Uint16 mod = e.keysym.mod;
  down.shift = (mod & KMOD_SHIFT) != 0;
  down.ctrl = (mod & KMOD_CTRL) != 0;
  down.alt = (mod & KMOD_ALT) != 0;
  down.num_lock = (mod & KMOD_NUM) != 0;
  down.repeat = e.repeat != 0;
  if (sym >= SDLK_a && sym <= SDLK_z) {
    down.key = HostKey::kLetter;
    down.letter = static_cast<char>('a' + (sym - SDLK_a));
    return down;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    down.key = HostKey::kFunction;
    down.number = static_cast<int>(sym - SDLK_F1) + 1;
    return down;
  }
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
    down.key = HostKey::kKeypad;
    down.letter = static_cast<char>('1' + (sym - SDLK_KP_1));
    return down;
  }
  switch (sym) {
    case SDLK_RETURN:
      down.key = HostKey::kReturn;
      return down;
    case SDLK_KP_ENTER:
      down.key = HostKey::kKeypadEnter;
      return down;
    case SDLK_ESCAPE:
      down.key = HostKey::kEscape;
      return down;
    case SDLK_BACKSPACE:
      down.key = HostKey::kBackspace;
      return down;
    case SDLK_TAB:
      down.key = HostKey::kTab;
      return down;
    case SDLK_LEFT:
      down.key = HostKey::kLeft;
      return down;
    case SDLK_RIGHT:
      down.key = HostKey::kRight;
      return down;
    case SDLK_UP:
      down.key = HostKey::kUp;
      return down;
    case SDLK_DOWN:
      down.key = HostKey::kDown;
      return down;
    case SDLK_HOME:
      down.key = HostKey::kHome;
      return down;
    case SDLK_END:
      down.key = HostKey::kEnd;
      return down;
    case SDLK_PAGEUP:
      down.key = HostKey::kPageUp;
      return down;
    case SDLK_PAGEDOWN:
      down.key = HostKey::kPageDown;
      return down;
    case SDLK_INSERT:
      down.key = HostKey::kInsert;
      return down;
    case SDLK_DELETE:
      down.key = HostKey::kDelete;
      return down;
    case SDLK_PAUSE:
      down.key = HostKey::kPause;
      return down;
    case SDLK_KP_0:
      down.key = HostKey::kKeypad;
      down.letter = '0';
      return down;
    case SDLK_KP_PERIOD:
      down.key = HostKey::kKeypad;
      down.letter = '.';
      return down;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      down.key = HostKey::kModifier;
      return down;
    default:
      break;
  }
  // Layouts without Latin letters still give Ctrl+letter by the key's place.
  const SDL_Scancode sc = e.keysym.scancode;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    down.key = HostKey::kLetter;
    down.letter = static_cast<char>('a' + (sc - SDL_SCANCODE_A));
  }
  return down;
}

uint16_t ButtonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return kLeftButtonBit;
    case SDL_BUTTON_RIGHT:
      return kRightButtonBit;
    case SDL_BUTTON_MIDDLE:
      return kMiddleButtonBit;
    default:
      return 0;
  }
}

class SdlBackend final : public Backend {
 public:
  SdlBackend() : clock_(NsSinceLocalMidnight()), start_ns_(SteadyNs()) {}
  ~SdlBackend() override { CloseDisplay(); }
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  bool OpenDisplay() override;
  void CloseDisplay() override;
  void PageShown() override;

  void BeforeKeyTest() override;
  void WaitForKey() override;
  void BeforePointerRead() override;
  void AfterPointerRead(const MouseState& state) override;
  void AfterKeyRead(uint8_t /*code*/) override { last_call_ = Call::kOther; }

  uint32_t ClockTicks() override;
  bool RetraceBit() override;

 private:
  // The program's polls. A poll that gets the answer its kind got last time, with
  // nothing else having changed since, finds the program spinning: the window then
  // sleeps until something can change.
  enum Kind { kClock, kRetrace, kKeyTest, kPointer, kKinds };
  enum class Call { kOther, kClock };
  struct Seen {
    bool valid = false;
    uint64_t answer = 0;
    uint64_t epoch = 0;
    uint64_t serial = 0;
  };

  int64_t NowNs() const { return SteadyNs() - start_ns_; }
  int64_t RunningNs() const { return NowNs() - paused_ns_; }

  void Service();  // drain events, then present when due
  bool Observe(Kind kind, uint64_t answer);
  void Changed() {
    ++epoch_;
    watched_ = 0;
  }
  void SleepUntilSomethingCanChange();
  void Sleep(int timeout_ms);

  void PumpEvents();
  void HandleEvent(const SDL_Event& e);
  void HandleKeyDown(const SDL_KeyboardEvent& e);
  void HandleControl(WindowControl control);
  void RunPaused();
  void ToggleFullscreen();
  void ToggleFast();
  void UpdateTitle();
  void UpdateSystemCursor();
  [[noreturn]] void Quit() {
    quitting_ = true;
    throw ProgramExit{0};
  }

  bool PresentPending() const;
  std::optional<int64_t> PresentDeadlineNs() const;
  void PresentIfDue();
  void Present();
  SDL_Window* CreateWindow(int scale);
  void OutputSize(int* w, int* h) { presenter_->OutputSize(w, h); }

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(kScreenWidth * kScreenHeight);

  TickClock clock_;
  RetraceEmulator retrace_;
  bool fast_retrace_ = false;
  int64_t start_ns_;
  int64_t paused_ns_ = 0;
  int64_t refresh_ns_ = kNanosPerSecond / 60;

  std::array<Seen, kKinds> seen_{};
  uint64_t epoch_ = 0;         // grows with every event and every changed answer
  uint64_t fresh_serial_ = 0;  // grows with every poll that was not a repeat
  unsigned watched_ = 0;       // kinds polled since the last change
  Call last_call_ = Call::kOther;
  uint32_t last_clock_ = 0;

  // What is on the screen now.
  uint64_t presented_version_ = ~uint64_t{0};
  bool presented_cursor_visible_ = false;
  int presented_cursor_x_ = 0, presented_cursor_y_ = 0;
  bool dirty_ = true;  // exposed, resized or reset: present again
  int64_t last_present_ns_ = -kNanosPerSecond;
  bool minimised_ = false;

  int host_x_ = -1, host_y_ = -1;  // last host pointer position, window coordinates
  bool pointer_in_window_ = false;
  bool system_cursor_shown_ = true;

  bool drop_text_ = false;  // the text of a key already taken from its key-down
  bool fullscreen_ = false;
  int saved_x_ = 0, saved_y_ = 0, saved_w_ = 0, saved_h_ = 0;
  bool quitting_ = false;
};

SDL_Window* SdlBackend::CreateWindow(int scale) {
  // Hidden until it is known how it will be drawn.
  SDL_Window* window =
      SDL_CreateWindow("evofield", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kPictureUnitsWide * scale, kPictureUnitsHigh * scale,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window != nullptr)
    SDL_SetWindowMinimumSize(window, kPictureUnitsWide / 4, kPictureUnitsHigh / 4);
  return window;
}

bool SdlBackend::OpenDisplay() {
  InstallX11ErrorGuard();
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // vsync adds lag and can block while hidden
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;

  // The largest whole multiple of 640 x 480 that fits the desktop, with room for a frame.
  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    constexpr int kFrameAllowance = 64;
    while (kPictureUnitsWide * (scale + 1) <= usable.w &&
           kPictureUnitsHigh * (scale + 1) + kFrameAllowance <= usable.h)
      ++scale;
  }
  window_ = CreateWindow(scale);
  if (window_ != nullptr) presenter_ = MakeGpuPresenter(window_);
  if (window_ != nullptr && presenter_ == nullptr) {
    // No graphics processor worth the name: scale on the processor into the window's own
    // surface, which SDL must then not route through an emulated one.
    SDL_DestroyWindow(window_);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ = CreateWindow(scale);
    if (window_ != nullptr) presenter_ = MakeSurfacePresenter(window_);
  }
  if (presenter_ == nullptr) {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
    return false;
  }
  GuardX11Window(window_);
  SDL_ShowWindow(window_);
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 &&
      mode.refresh_rate > 0)
    refresh_ns_ = kNanosPerSecond / mode.refresh_rate;
  SDL_StartTextInput();
  quitting_ = false;
  dirty_ = true;
  return true;
}

void SdlBackend::CloseDisplay() {
  if (window_ == nullptr) return;
  // SDL wakes a waiting program with a message to this window sent over a second X
  // connection. If the key that ended the program woke it, the server may not have
  // handled that message yet, and destroying the window first makes it a fatal X error.
  // The window goes out of sight at once; the server gets a moment before it is destroyed.
  SDL_HideWindow(window_);
  SDL_Delay(20);
  presenter_.reset();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
}

void SdlBackend::PageShown() {
  last_call_ = Call::kOther;
  if (window_ == nullptr) return;
  PumpEvents();
  // Each frame is shown once; fast-forward shows no more frames than the display can.
  if (clock_.Fast()) {
    PresentIfDue();
  } else if (!minimised_) {
    Present();
  }
}

void SdlBackend::BeforeKeyTest() {
  last_call_ = Call::kOther;
  Service();
  if (Observe(kKeyTest, Keys().Available())) {
    SleepUntilSomethingCanChange();
    Observe(kKeyTest, Keys().Available());
  }
}

void SdlBackend::WaitForKey() {
  last_call_ = Call::kOther;
  for (;;) {
    Service();
    if (Keys().Available()) return;
    Sleep(WaitTimeoutMs(NowNs(), {PresentDeadlineNs()}));
  }
}

void SdlBackend::BeforePointerRead() {
  last_call_ = Call::kOther;
  Service();
  auto answer = [] {
    const MouseDriver& d = TheMouseDriver();
    return static_cast<uint64_t>(d.HeldButtons()) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(d.X())) << 16 | static_cast<uint16_t>(d.Y());
  };
  const Seen& seen = seen_[kPointer];
  if (seen.valid && answer() == seen.answer && seen.epoch == epoch_ &&
      seen.serial == fresh_serial_) {
    watched_ |= 1u << kPointer;
    SleepUntilSomethingCanChange();
  }
}

void SdlBackend::AfterPointerRead(const MouseState& state) {
  // What the read really gave, a latched click included, is the answer to compare with.
  const uint64_t answer = static_cast<uint64_t>(state.buttons) << 32 |
                          static_cast<uint64_t>(static_cast<uint16_t>(state.x)) << 16 |
                          static_cast<uint16_t>(state.y);
  Observe(kPointer, answer);
}

uint32_t SdlBackend::ClockTicks() {
  const bool again = last_call_ == Call::kClock;
  last_call_ = Call::kClock;
  if (window_ == nullptr) return clock_.Value(RunningNs());
  Service();
  // Fast-forward: a clock polled twice in a row is a pacing wait; it gets its tick at once.
  if (clock_.Fast() && again && clock_.Value(RunningNs()) == last_clock_) clock_.Step();
  uint32_t ticks = clock_.Value(RunningNs());
  if (Observe(kClock, ticks) && !clock_.Fast()) {
    SleepUntilSomethingCanChange();
    ticks = clock_.Value(RunningNs());
    Observe(kClock, ticks);
  }
  last_clock_ = ticks;
  return ticks;
}

bool SdlBackend::RetraceBit() {
  last_call_ = Call::kOther;
  if (window_ == nullptr) return retrace_.Read(RunningNs());
  Service();
  if (clock_.Fast()) {
    // Fast-forward does not wait for the display either.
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

void SdlBackend::Service() {
  if (quitting_) throw ProgramExit{0};
  // Destroyed by another program: end as after a close.
  if (X11WindowLost()) Quit();
  if (window_ == nullptr) return;
  PumpEvents();
  PresentIfDue();
}

bool SdlBackend::Observe(Kind kind, uint64_t answer) {
  Seen& seen = seen_[kind];
  const bool repeat = seen.valid && seen.answer == answer && seen.epoch == epoch_;
  // Spinning means only repeats since this kind's last poll. A fresh answer of another
  // kind in between (the frame's first clock read after the pacing wait's last) is not.
  const bool idle = repeat && seen.serial == fresh_serial_;
  if (!repeat) {
    if (!seen.valid || seen.answer != answer) Changed();
    ++fresh_serial_;
  }
  seen = {true, answer, epoch_, fresh_serial_};
  watched_ |= 1u << kind;
  return idle;
}

void SdlBackend::SleepUntilSomethingCanChange() {
  // Only the edges of what the program is watching can end its wait; input and the
  // picture's next present can always matter.
  const int64_t running = RunningNs();
  std::optional<int64_t> tick_edge, retrace_edge;
  if ((watched_ & (1u << kClock)) != 0) {
    if (const auto edge = clock_.NextEdgeNs(running)) tick_edge = *edge - running;
  }
  if ((watched_ & (1u << kRetrace)) != 0)
    retrace_edge = RetraceEmulator::NextEdgeNs(running) - running;
  const int64_t now = NowNs();
  auto from_now = [now](std::optional<int64_t> delta) -> std::optional<int64_t> {
    if (!delta) return std::nullopt;
    return now + *delta;
  };
  Sleep(WaitTimeoutMs(now, {from_now(tick_edge), from_now(retrace_edge), PresentDeadlineNs()}));
}

void SdlBackend::Sleep(int timeout_ms) {
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, timeout_ms) == 1) HandleEvent(e);
  Service();
}

void SdlBackend::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e) == 1) HandleEvent(e);
}

void SdlBackend::HandleEvent(const SDL_Event& e) {
  Changed();
  switch (e.type) {
    case SDL_QUIT:
      Quit();
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          minimised_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
          minimised_ = false;
          dirty_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          dirty_ = true;
          break;
        case SDL_WINDOWEVENT_ENTER:
          pointer_in_window_ = true;
          break;
        case SDL_WINDOWEVENT_LEAVE:
          pointer_in_window_ = false;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // A button released elsewhere must not stay held.
          TheMouseDriver().HostAllButtonsUp();
          break;
        default:
          break;
      }
      UpdateSystemCursor();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      presenter_->DeviceReset();
      dirty_ = true;
      break;
    case SDL_KEYDOWN:
      drop_text_ = false;
      HandleKeyDown(e.key);
      break;
    case SDL_KEYUP:
      drop_text_ = false;
      break;
    case SDL_TEXTINPUT:
      if (drop_text_) {
        drop_text_ = false;
        break;
      }
      for (uint8_t code : TranslateText(e.text.text)) Keys().PushChar(code);
      break;
    case SDL_MOUSEMOTION: {
      host_x_ = e.motion.x;
      host_y_ = e.motion.y;
      pointer_in_window_ = true;
      int ww = 0, wh = 0, ow = 0, oh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      OutputSize(&ow, &oh);
      const PagePoint p = WindowToPage(host_x_, host_y_, ww, wh, ow, oh);
      TheMouseDriver().HostMoveTo(p.x, p.y);
      UpdateSystemCursor();
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      TheMouseDriver().HostButtonDown(ButtonBit(e.button.button));
      break;
    case SDL_MOUSEBUTTONUP:
      TheMouseDriver().HostButtonUp(ButtonBit(e.button.button));
      break;
    default:
      break;
  }
}

void SdlBackend::HandleKeyDown(const SDL_KeyboardEvent& e) {
  const KeyAction action = TranslateKeyDown(ToHostKey(e));
  switch (action.kind) {
    case KeyAction::Kind::kNothing:
      return;
    case KeyAction::Kind::kChar:
      Keys().PushChar(action.code);
      break;
    case KeyAction::Kind::kExtended:
      Keys().PushExtended(action.code);
      break;
    case KeyAction::Kind::kControl:
      HandleControl(action.control);
      break;
  }
  // The key has been taken; any text it also types must not arrive a second time.
  drop_text_ = true;
}

void SdlBackend::HandleControl(WindowControl control) {
  switch (control) {
    case WindowControl::kToggleFullscreen:
      ToggleFullscreen();
      break;
    case WindowControl::kPause:
      RunPaused();
      break;
    case WindowControl::kToggleFast:
      ToggleFast();
      break;
    case WindowControl::kNone:
      break;
  }
}

void SdlBackend::RunPaused() {
  // Everything stands still, the clock included, until the next key press, which is
  // taken by the pause and not passed on. The window still redraws and can be closed.
  const int64_t paused_at = NowNs();
  SDL_SetWindowTitle(window_, "evofield - paused");
  bool paused = true;
  while (paused) {
    if (dirty_ && !minimised_) Present();
    SDL_Event e;
    if (SDL_WaitEvent(&e) != 1) continue;
    switch (e.type) {
      case SDL_KEYDOWN: {
        const KeyAction action = TranslateKeyDown(ToHostKey(e.key));
        if (action.kind == KeyAction::Kind::kControl &&
            action.control == WindowControl::kToggleFullscreen) {
          ToggleFullscreen();
        } else if (ToHostKey(e.key).key != HostKey::kModifier && e.key.repeat == 0) {
          paused = false;
        }
        drop_text_ = true;
        break;
      }
      case SDL_TEXTINPUT:
      case SDL_MOUSEBUTTONDOWN:
        break;  // typed or clicked into the pause: dropped
      default:
        HandleEvent(e);  // window events, pointer motion, releases, quit
        break;
    }
  }
  paused_ns_ += NowNs() - paused_at;
  UpdateTitle();
  Changed();
}

void SdlBackend::ToggleFullscreen() {
  if (!fullscreen_) {
    SDL_GetWindowPosition(window_, &saved_x_, &saved_y_);
    SDL_GetWindowSize(window_, &saved_w_, &saved_h_);
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) fullscreen_ = true;
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, saved_w_, saved_h_);
    SDL_SetWindowPosition(window_, saved_x_, saved_y_);
    fullscreen_ = false;
  }
  dirty_ = true;
}

void SdlBackend::ToggleFast() {
  clock_.SetFast(!clock_.Fast(), RunningNs());
  UpdateTitle();
}

void SdlBackend::UpdateTitle() {
  SDL_SetWindowTitle(window_, clock_.Fast() ? "evofield - fast" : "evofield");
}

void SdlBackend::UpdateSystemCursor() {
  // Two cursors at once would confuse: the host's hides while the program's is on it.
  bool show = true;
  if (pointer_in_window_ && TheMouseDriver().CursorVisible()) {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    OutputSize(&ow, &oh);
    show = !OnPicture(host_x_, host_y_, ww, wh, ow, oh);
  }
  if (show != system_cursor_shown_) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    system_cursor_shown_ = show;
  }
}

bool SdlBackend::PresentPending() const {
  if (minimised_) return false;
  const MouseDriver& d = TheMouseDriver();
  const bool cursor = d.CursorVisible();
  return dirty_ || presented_version_ != Screen().ShownVersion() ||
         cursor != presented_cursor_visible_ ||
         (cursor && (d.X() != presented_cursor_x_ || d.Y() != presented_cursor_y_));
}

std::optional<int64_t> SdlBackend::PresentDeadlineNs() const {
  if (!PresentPending()) return std::nullopt;
  return last_present_ns_ + refresh_ns_;
}

void SdlBackend::PresentIfDue() {
  if (PresentPending() && NowNs() >= last_present_ns_ + refresh_ns_) Present();
}

void SdlBackend::Present() {
  const MouseDriver& d = TheMouseDriver();
  const Framebuffer& screen = Screen();
  presented_version_ = screen.ShownVersion();
  presented_cursor_visible_ = d.CursorVisible();
  presented_cursor_x_ = d.X();
  presented_cursor_y_ = d.Y();
  dirty_ = false;
  last_present_ns_ = NowNs();
  UpdateSystemCursor();
  ComposePicture(screen.Page(screen.ShownPage()), presented_cursor_visible_, presented_cursor_x_,
                 presented_cursor_y_, pixels_.data());
  presenter_->Show(pixels_.data());
}

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() {
  return std::make_unique<SdlBackend>();
}
