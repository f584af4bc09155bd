// The X error guard where there is no X (Windows, macOS): SDL reports a lost window there as a
// close, and nothing needs guarding.

#include "platform/sdl/x11_guard.h"

void InstallX11ErrorGuard() {}

void GuardX11Window(SDL_Window*) {}

bool X11WindowLost() {
  return false;
}

bool X11WindowStillThere() {
  return true;
}
