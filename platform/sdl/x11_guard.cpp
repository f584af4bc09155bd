/*
 * Turns X errors about one watched window into a flag instead of passing them on. The handler is
 * installed once, a window is then registered, and the queries read the flag, one of them after
 * asking the server.
 */
#include "platform/sdl/x11_guard.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace {

std::atomic<unsigned long> watched{0};
std::atomic<bool> lost{false};
Display* watched_display = nullptr;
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
  // Installing twice would make the handler its own predecessor, and an unrelated error would
  // recurse without end.
  if (installed) return;
  installed = true;
  earlier = XSetErrorHandler(OnXError);
}

void GuardX11Window(SDL_Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window, &wm) != SDL_TRUE || wm.subsystem != SDL_SYSWM_X11) return;
  watched = wm.info.x11.window;
  watched_display = wm.info.x11.display;
  lost = false;
}

bool X11WindowLost() {
  return lost.load();
}

bool X11WindowStillThere() {
  const unsigned long id = watched.load();
  // With no X11 window registered there is nothing to ask about, so the window counts as present.
  if (id == 0 || watched_display == nullptr) return !lost.load();
  XWindowAttributes attributes;
  // A window that is gone fails the request; the guard's handler then notes it as lost.
  const bool there = XGetWindowAttributes(watched_display, id, &attributes) != 0;
  return there && !lost.load();
}
