// A small X client for the window-fault drill: does to the program's window what a window
// manager or another application would, and looks at what the window shows.
//   x11_helper close WINDOW    asks the window to close (WM_DELETE_WINDOW)
//   x11_helper wmclose WINDOW  asks the window manager to close it (_NET_CLOSE_WINDOW)
//   x11_helper digest WINDOW   prints "LIT HASH" of the window's pixels, or fails when the
//                              window cannot be read (unmapped)
//   x11_helper dummy           maps a plain window, prints its id, lives until killed
//   x11_helper focus WINDOW    gives the keyboard focus to WINDOW

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (XSendEvent(display, window, False, NoEventMask, &event) == 0) return 1;
  XFlush(display);
  return 0;
}

int WindowManagerClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // from a pager or a tool, not the application itself
  const long mask = SubstructureRedirectMask | SubstructureNotifyMask;
  if (XSendEvent(display, DefaultRootWindow(display), False, mask, &event) == 0) return 1;
  XFlush(display);
  return 0;
}

// An unreadable window (unmapped, gone) is an answer, not a crash of the helper.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

int Digest(Display* display, Window window) {
  XSetErrorHandler(IgnoreErrors);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return 1;
  // Only the part of the window that lies on the screen can be read.
  int root_x = 0, root_y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &root_x, &root_y,
                        &child);
  const int left = root_x < 0 ? -root_x : 0;
  const int top = root_y < 0 ? -root_y : 0;
  const int width =
      std::min(attributes.width, DisplayWidth(display, DefaultScreen(display)) - root_x) - left;
  const int height =
      std::min(attributes.height, DisplayHeight(display, DefaultScreen(display)) - root_y) - top;
  if (width <= 0 || height <= 0) return 1;
  XImage* image = XGetImage(display, window, left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return 1;
  long lit = 0;
  uint64_t hash = 1469598103934665603u;  // FNV-1a over the pixels
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      if (pixel != 0) ++lit;
      hash = (hash ^ pixel) * 1099511628211u;
    }
  }
  XDestroyImage(image);
  std::printf("%ld %016llx\n", lit, static_cast<unsigned long long>(hash));
  return 0;
}

int Dummy(Display* display) {
  const int screen = DefaultScreen(display);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 200, 200, 0,
                          WhitePixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, "hardening-dummy");
  XMapWindow(display, window);
  XSync(display, False);
  std::printf("%lu\n", window);
  std::fflush(stdout);
  for (;;) pause();
}

int Focus(Display* display, Window window) {
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool takes_window = argc == 3 && std::strcmp(argv[1], "dummy") != 0;
  if (!takes_window && !(argc == 2 && std::strcmp(argv[1], "dummy") == 0)) {
    std::fprintf(stderr, "usage: x11_helper close|wmclose|digest|focus WINDOW | dummy\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_helper: no display\n");
    return 2;
  }
  int result = 2;
  if (!takes_window) {
    result = Dummy(display);
  } else {
    const Window window = std::strtoul(argv[2], nullptr, 0);
    if (std::strcmp(argv[1], "close") == 0) result = Close(display, window);
    if (std::strcmp(argv[1], "wmclose") == 0) result = WindowManagerClose(display, window);
    if (std::strcmp(argv[1], "digest") == 0) result = Digest(display, window);
    if (std::strcmp(argv[1], "focus") == 0) result = Focus(display, window);
  }
  XCloseDisplay(display);
  return result;
}
