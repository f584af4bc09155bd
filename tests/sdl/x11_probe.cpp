// A small X client for the window test: asks a window to close the way a window manager
// does (WM_DELETE_WINDOW), or counts the window's pixels that are not black.
//   x11_probe close WINDOW_ID
//   x11_probe lit WINDOW_ID      prints the number of non-black pixels

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

int Lit(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return 1;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return 1;
  long lit = 0;
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x)
      if ((XGetPixel(image, x, y) & 0xFFFFFF) != 0) ++lit;
  XDestroyImage(image);
  std::printf("%ld\n", lit);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x11_probe close|lit WINDOW_ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_probe: no display\n");
    return 2;
  }
  const auto window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  int rc = 2;
  if (std::strcmp(argv[1], "close") == 0) rc = Close(display, window);
  if (std::strcmp(argv[1], "lit") == 0) rc = Lit(display, window);
  XCloseDisplay(display);
  return rc;
}
