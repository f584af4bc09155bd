#include "platform/sdl/x11_guard.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace {

std::atomic<unsigned long> watched{0};
std::atomic<bool> lost{false};
XErrorHandler earlier = nullptr;
bool installed = false;

int OnXError(Display* display, XErrorEvent* error) {
  const unsigned long id = watched.load();
  const bool about_our_window =
      id != 0 && error->resourceid == id &&
      (error->error_code == BadWindow || error->error_code == BadDrawable);
  if (about_our_window) {
    lost = true;
    return 0;
  }
  return earlier != nullptr ? earlier(display, error) : 0;
}

}  // namespace

void InstallX11ErrorGuard() {
  if (installed) return;
  installed = true;
  earlier = XSetErrorHandler(OnXError);
}

void GuardX11Window(SDL_Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window, &wm) != SDL_TRUE || wm.subsystem != SDL_SYSWM_X11) return;
  watched = wm.info.x11.window;
  lost = false;
}

bool X11WindowLost() {
  return lost.load();
}
