#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/gif/gif_movie.h"
#include "platform/host/host_backend.h"
#include "platform/host/picture.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/png/png_writer.h"
#include "platform/sdl/picture_name.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/x11_guard.h"
#include "platform/system.h"
#include "platform/whole_file.h"

namespace {

int64_t SteadyClockNs() {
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

// SDL's key codes for the keys the program knows by name; letters, function keys and the
// keypad's digits are ranges, handled before the table.
struct NamedKey {
  SDL_Keycode sym;
  HostKey key;
  char letter;  // the keypad's key, for kKeypad
};
constexpr NamedKey kNamedKeys[] = {
    {SDLK_RETURN, HostKey::kReturn, 0},
    {SDLK_KP_ENTER, HostKey::kKeypadEnter, 0},
    {SDLK_ESCAPE, HostKey::kEscape, 0},
    {SDLK_BACKSPACE, HostKey::kBackspace, 0},
    {SDLK_TAB, HostKey::kTab, 0},
    {SDLK_LEFT, HostKey::kLeft, 0},
    {SDLK_RIGHT, HostKey::kRight, 0},
    {SDLK_UP, HostKey::kUp, 0},
    {SDLK_DOWN, HostKey::kDown, 0},
    {SDLK_HOME, HostKey::kHome, 0},
    {SDLK_END, HostKey::kEnd, 0},
    {SDLK_PAGEUP, HostKey::kPageUp, 0},
    {SDLK_PAGEDOWN, HostKey::kPageDown, 0},
    {SDLK_INSERT, HostKey::kInsert, 0},
    {SDLK_DELETE, HostKey::kDelete, 0},
    {SDLK_PAUSE, HostKey::kPause, 0},
    {SDLK_PRINTSCREEN, HostKey::kPrintScreen, 0},
    {SDLK_KP_0, HostKey::kKeypad, '0'},
    {SDLK_KP_PERIOD, HostKey::kKeypad, '.'},
    {SDLK_LCTRL, HostKey::kModifier, 0},
    {SDLK_RCTRL, HostKey::kModifier, 0},
    {SDLK_LSHIFT, HostKey::kModifier, 0},
    {SDLK_RSHIFT, HostKey::kModifier, 0},
    {SDLK_LALT, HostKey::kModifier, 0},
    {SDLK_RALT, HostKey::kModifier, 0},
    {SDLK_LGUI, HostKey::kModifier, 0},
    {SDLK_RGUI, HostKey::kModifier, 0},
    {SDLK_MODE, HostKey::kModifier, 0},
    {SDLK_CAPSLOCK, HostKey::kModifier, 0},
    {SDLK_NUMLOCKCLEAR, HostKey::kModifier, 0},
    {SDLK_SCROLLLOCK, HostKey::kModifier, 0},
};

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
  } else if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    down.key = HostKey::kFunction;
    down.number = static_cast<int>(sym - SDLK_F1) + 1;
  } else if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
    down.key = HostKey::kKeypad;
    down.letter = static_cast<char>('1' + (sym - SDLK_KP_1));
  } else {
    for (const NamedKey& named : kNamedKeys) {
      if (named.sym == sym) {
        down.key = named.key;
        down.letter = named.letter;
        return down;
      }
    }
    // Layouts without Latin letters still give Ctrl+letter by the key's place.
    const SDL_Scancode sc = e.keysym.scancode;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
      down.key = HostKey::kLetter;
      down.letter = static_cast<char>('a' + (sc - SDL_SCANCODE_A));
    }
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

// A picture of the person's is never written over another file.
bool NameTaken(const std::string& name) {
  return KindOf(name) != FileKind::kMissing;
}

// Video drivers that show nothing to a person: with only these, there is no display.
bool ShowsAWindow(const char* driver) {
  if (driver == nullptr) return false;
  const std::string name = driver;
  return name != "offscreen" && name != "dummy" && name != "evdev";
}

class SdlBackend final : public HostBackend {
 public:
  SdlBackend() : HostBackend(NsSinceLocalMidnight(), SteadyClockNs()) {}
  ~SdlBackend() override { CloseDisplay(); }
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  bool OpenDisplay() override;
  void CloseDisplay() override;

 private:
  int64_t SteadyNs() const override { return SteadyClockNs(); }
  bool DisplayOpen() const override { return window_ != nullptr; }
  void PumpEvents() override;
  void WaitEvents(int timeout_ms) override;
  bool StillThere() override { return !X11WindowLost() && X11WindowStillThere(); }
  void ShowPicture(const uint32_t* picture) override {
    presenter_->Show(picture, shown_whole_);
    shown_whole_ = false;
  }
  void ShowStatus(const RunStatus& status, const ControlState& controls, bool urgent) override;
  void ToggleFullscreen() override;
  void SaveScreenshot(const PagePixels& page) override;
  void SaveMovie(const std::string& bytes) override;
  void MovieFailed(const std::string& reason) override;
  void CursorShown(bool visible) override {
    cursor_drawn_ = visible;
    UpdateSystemCursor();
  }

  void HandleEvent(const SDL_Event& e);
  void TakeQueuedEvents();  // without asking the window system for more
  void HandleWindowEvent(const SDL_WindowEvent& e);
  void UpdateSystemCursor();
  SDL_Window* CreateWindow(WindowSize size);
  void OutputSize(int* w, int* h) { presenter_->OutputSize(w, h); }

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;

  int host_x_ = -1, host_y_ = -1;  // last host pointer position, window coordinates
  bool pointer_in_window_ = false;
  bool system_cursor_shown_ = true;
  bool cursor_drawn_ = false;
  // The window may have lost what it showed (a window event, a reset): drawn whole next.
  bool shown_whole_ = true;

  std::string title_;
  int64_t title_ns_ = 0;
  bool fullscreen_ = false;
  int saved_x_ = 0, saved_y_ = 0, saved_w_ = 0, saved_h_ = 0;
};

SDL_Window* SdlBackend::CreateWindow(WindowSize size) {
  // Hidden until it is known how it will be drawn.
  SDL_Window* window =
      SDL_CreateWindow("evofield", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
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
  // A window nobody can see is no display: the program must say so instead of running
  // invisibly for ever.
  if (!ShowsAWindow(SDL_GetCurrentVideoDriver())) {
    SDL_Quit();
    return false;
  }

  SDL_Rect usable{0, 0, kPictureUnitsWide * 2, kPictureUnitsHigh * 2};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  const WindowSize size = OpeningWindowSize(usable.w, usable.h);
  window_ = CreateWindow(size);
  if (window_ != nullptr) presenter_ = MakeGpuPresenter(window_);
  if (window_ != nullptr && presenter_ == nullptr) {
    // No graphics processor worth the name: scale on the processor into the window's own
    // surface, which SDL must then not route through an emulated one.
    SDL_DestroyWindow(window_);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ = CreateWindow(size);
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
  int64_t refresh_ns = 0;
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 &&
      mode.refresh_rate > 0)
    refresh_ns = kNanosPerSecond / mode.refresh_rate;
  SDL_StartTextInput();
  shown_whole_ = true;
  title_ = "evofield";
  DisplayOpened(refresh_ns);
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

void SdlBackend::WaitEvents(int timeout_ms) {
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, timeout_ms) == 1) HandleEvent(e);
  // The wait has just asked the window system; what it brought is in the queue.
  TakeQueuedEvents();
}

void SdlBackend::PumpEvents() {
  // One question to the window system, then the queue: polling asks it again each time.
  SDL_PumpEvents();
  TakeQueuedEvents();
}

void SdlBackend::TakeQueuedEvents() {
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    // SDL's own mark of where a poll's events end is no event of the window's.
    if (e.type != SDL_POLLSENTINEL) HandleEvent(e);
  }
}

void SdlBackend::HandleEvent(const SDL_Event& e) {
  Changed();
  switch (e.type) {
    case SDL_QUIT:
      OnQuit();
    case SDL_WINDOWEVENT:
      shown_whole_ = true;
      HandleWindowEvent(e.window);
      UpdateSystemCursor();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      shown_whole_ = true;
      presenter_->DeviceReset();
      OnExposed();
      break;
    case SDL_KEYDOWN:
      OnKeyDown(ToHostKey(e.key));
      break;
    case SDL_KEYUP:
      OnKeyUp();
      break;
    case SDL_TEXTINPUT:
      OnText(e.text.text);
      break;
    case SDL_MOUSEMOTION: {
      host_x_ = e.motion.x;
      host_y_ = e.motion.y;
      pointer_in_window_ = true;
      int ww = 0, wh = 0, ow = 0, oh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      OutputSize(&ow, &oh);
      const PagePoint p = WindowToPage(host_x_, host_y_, ww, wh, ow, oh);
      OnPointerMoved(p.x, p.y);
      UpdateSystemCursor();
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      OnButton(ButtonBit(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
      break;
    default:
      break;
  }
}

void SdlBackend::HandleWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      OnVisible(false);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
      OnVisible(true);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      OnExposed();
      break;
    case SDL_WINDOWEVENT_ENTER:
      pointer_in_window_ = true;
      break;
    case SDL_WINDOWEVENT_LEAVE:
      pointer_in_window_ = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      OnFocus(true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      OnFocus(false);
      break;
    default:
      break;
  }
}

void SdlBackend::ShowStatus(const RunStatus& status, const ControlState& controls, bool urgent) {
  // A title set with every frame would cost the window system work for nothing.
  constexpr int64_t kTitleIntervalNs = 500'000'000;
  if (window_ == nullptr) return;
  const int64_t now = NowNs();
  if (!urgent && now - title_ns_ < kTitleIntervalNs) return;
  std::string title = TitleText(status, controls);
  if (title == title_) return;
  title_ = std::move(title);
  title_ns_ = now;
  SDL_SetWindowTitle(window_, title_.c_str());
}

void SdlBackend::ToggleFullscreen() {
  shown_whole_ = true;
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
}

void SdlBackend::SaveScreenshot(const PagePixels& page) {
  const std::string path = PictureName(std::time(nullptr), "png", NameTaken);
  const Status written = WritePagePng(path, page);
  if (written) {
    std::printf("evofield: screenshot %s\n", path.c_str());
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "evofield: no screenshot: %s\n", written.Message().c_str());
  }
}

void SdlBackend::SaveMovie(const std::string& bytes) {
  const std::string path = PictureName(std::time(nullptr), "gif", NameTaken);
  const Status written = WriteWholeFile(path, bytes);
  if (written) {
    std::printf("evofield: movie %s\n", path.c_str());
    std::fflush(stdout);
  } else {
    MovieFailed(written.Message());
  }
}

void SdlBackend::MovieFailed(const std::string& reason) {
  std::fprintf(stderr, "evofield: no movie: %s\n", reason.c_str());
}

void SdlBackend::UpdateSystemCursor() {
  // Two cursors at once would confuse: the host's hides while the program's is on it.
  bool show = true;
  if (window_ != nullptr && pointer_in_window_ && cursor_drawn_) {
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

}  // namespace

std::unique_ptr<HostBackend> MakeSdlBackend() {
  return std::make_unique<SdlBackend>();
}
