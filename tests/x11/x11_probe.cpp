// A small X client for the window tests: does to the program's window what a window
// manager or another application would, and measures what the window shows.
//   x11_probe close WINDOW            asks the window to close (WM_DELETE_WINDOW)
//   x11_probe wmclose WINDOW          asks the window manager to close it (_NET_CLOSE_WINDOW)
//   x11_probe lit WINDOW              prints the number of non-black pixels
//   x11_probe measure WINDOW [PNG]    prints name=value lines (below); saves the picture it
//                                     measured when PNG is given
//   x11_probe digest WINDOW           prints "LIT HASH" of the window's pixels on the screen,
//                                     or fails when the window cannot be read (unmapped)
//   x11_probe dummy                   maps a plain window, prints its id, lives until killed
//   x11_probe focus WINDOW            gives the keyboard focus to WINDOW

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The page the program draws: 640 × 350, shown 4:3; the divider at x = 476 spans it
// from top to bottom; the panel starts at x = 480 and writes in text rows 8 pixels high.
constexpr int kPageWidth = 640;
constexpr int kPageHeight = 350;
constexpr int kDividerX = 476;
constexpr int kPanelX = 480;
constexpr int kTextRows = kPageHeight / 8;

struct Rgb {
  int r, g, b;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The whole window, or only the part of it that lies on the screen: a window pushed
// partly off the screen can be read only there.
enum class Part { kWhole, kOnScreen };

bool Grab(Display* display, Window window, Part part, Picture* picture) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  int left = 0, top = 0, width = attributes.width, height = attributes.height;
  if (part == Part::kOnScreen) {
    int root_x = 0, root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &root_x, &root_y,
                          &child);
    left = root_x < 0 ? -root_x : 0;
    top = root_y < 0 ? -root_y : 0;
    width = std::min(width, DisplayWidth(display, DefaultScreen(display)) - root_x) - left;
    height = std::min(height, DisplayHeight(display, DefaultScreen(display)) - root_y) - top;
    if (width <= 0 || height <= 0) return false;
  }
  XImage* image = XGetImage(display, window, left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  picture->width = width;
  picture->height = height;
  picture->pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      picture->pixels[static_cast<size_t>(y) * width + x] = {static_cast<int>((p >> 16) & 0xFF),
                                                             static_cast<int>((p >> 8) & 0xFF),
                                                             static_cast<int>(p & 0xFF)};
    }
  XDestroyImage(image);
  return true;
}

bool Lit(const Rgb& c) {
  return c.r != 0 || c.g != 0 || c.b != 0;
}
// White, and white smoothed into black by the scaling: grey.
bool Whitish(const Rgb& c) {
  return c.r >= 96 && std::abs(c.r - c.g) <= 24 && std::abs(c.r - c.b) <= 24;
}
// Yellow (255, 255, 85) keeps its hue when smoothed into black: blue well under red.
bool Yellowish(const Rgb& c) {
  return c.r >= 96 && std::abs(c.r - c.g) <= 40 && c.b * 2 < c.r;
}

bool SavePng(const Picture& picture, const char* path) {
  std::vector<uint8_t> rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (const Rgb& c : picture.pixels) {
    rgb.push_back(static_cast<uint8_t>(c.r));
    rgb.push_back(static_cast<uint8_t>(c.g));
    rgb.push_back(static_cast<uint8_t>(c.b));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}

// Prints:
//   window=WxH           the window's client size
//   picture_top=, picture_bottom=, picture_height=
//                        the rows the divider spans (the picture's height on the screen)
//   divider_x=           the divider's centre column, measured
//   divider_x_4to3=      where it stands in a 4:3 picture of that height, centred
//   picture_width_4to3=  that picture's width
//   lit_outside=         lit pixels outside that picture (the letterbox must be black)
//   panel_rows=          one character per text row of the panel, top first: Y when the
//                        row shows yellow text, . when not
int Measure(Display* display, Window window, const char* png_path) {
  Picture p;
  if (!Grab(display, window, Part::kWhole, &p) || p.width == 0 || p.height == 0) return 1;
  if (png_path != nullptr && !SavePng(p, png_path)) {
    std::fprintf(stderr, "x11_probe: cannot write %s\n", png_path);
    return 1;
  }

  // The divider is the column with the most white in it; the scaling may widen it.
  std::vector<int> white(static_cast<size_t>(p.width), 0);
  for (int x = 0; x < p.width; ++x)
    for (int y = 0; y < p.height; ++y)
      if (Whitish(p.At(x, y))) ++white[static_cast<size_t>(x)];
  int best = 0;
  for (int x = 1; x < p.width; ++x)
    if (white[static_cast<size_t>(x)] > white[static_cast<size_t>(best)]) best = x;
  int first = best, last = best;
  const int strong = white[static_cast<size_t>(best)] * 9 / 10;
  while (first > 0 && white[static_cast<size_t>(first - 1)] >= strong) --first;
  while (last + 1 < p.width && white[static_cast<size_t>(last + 1)] >= strong) ++last;
  const double divider_x = (first + last) / 2.0;
  int top = 0, bottom = p.height - 1;
  while (top < bottom && !Lit(p.At(best, top))) ++top;
  while (bottom > top && !Lit(p.At(best, bottom))) --bottom;

  const double height = bottom - top + 1;
  const double width = height * 4 / 3;
  const double left = (p.width - width) / 2;
  const double unit = width / kPageWidth;  // screen pixels per page pixel, across
  const double divider_4to3 = left + (kDividerX + 0.5) * unit - 0.5;

  long lit_outside = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool inside = x >= left - 2 && x <= left + width + 1 && y >= top - 2 && y <= bottom + 2;
      if (!inside && Lit(p.At(x, y))) ++lit_outside;
    }

  // A text row counts when its glyphs' middle rows (page rows 1 to 5 of the 8) show a
  // few yellow pixels right of the panel's left edge.
  const double rise = height / kPageHeight;
  const int panel_left = static_cast<int>(std::ceil(left + kPanelX * unit));
  const int panel_right = std::min(p.width, static_cast<int>(left + width));
  std::string rows;
  for (int row = 0; row < kTextRows; ++row) {
    const int y0 = top + static_cast<int>(std::ceil((row * 8 + 1) * rise));
    const int y1 = std::min(p.height, top + static_cast<int>((row * 8 + 6) * rise));
    int yellow = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = panel_left; x < panel_right; ++x)
        if (Yellowish(p.At(x, y))) ++yellow;
    rows += yellow >= 4 ? 'Y' : '.';
  }

  std::printf("window=%dx%d\n", p.width, p.height);
  std::printf("picture_top=%d\npicture_bottom=%d\npicture_height=%d\n", top, bottom,
              bottom - top + 1);
  std::printf("divider_x=%.1f\ndivider_x_4to3=%.1f\npicture_width_4to3=%.1f\n", divider_x,
              divider_4to3, width);
  std::printf("lit_outside=%ld\npanel_rows=%s\n", lit_outside, rows.c_str());
  return 0;
}

// A client message about `window`, sent to `target`: the window itself, or the root
// window, where the window manager listens.
int SendMessage(Display* display, Window target, long mask, Window window, Atom type, long first,
                long second) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = first;
  event.xclient.data.l[1] = second;
  if (XSendEvent(display, target, False, mask, &event) == 0) return 1;
  XFlush(display);
  return 0;
}

int Close(Display* display, Window window) {
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  return SendMessage(display, window, NoEventMask, window, protocols,
                     static_cast<long>(delete_window), CurrentTime);
}

int WindowManagerClose(Display* display, Window window) {
  const Atom close_window = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  // Source 2: the request comes from a pager or a tool, not from the application itself.
  return SendMessage(display, DefaultRootWindow(display),
                     SubstructureRedirectMask | SubstructureNotifyMask, window, close_window,
                     CurrentTime, 2);
}

int CountLit(Display* display, Window window) {
  Picture p;
  if (!Grab(display, window, Part::kWhole, &p)) return 1;
  long lit = 0;
  for (const Rgb& c : p.pixels)
    if (Lit(c)) ++lit;
  std::printf("%ld\n", lit);
  return 0;
}

// An unreadable window (unmapped, gone) is an answer, not a crash of the probe.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

int Digest(Display* display, Window window) {
  XSetErrorHandler(IgnoreErrors);
  Picture p;
  if (!Grab(display, window, Part::kOnScreen, &p)) return 1;
  long lit = 0;
  uint64_t hash = 1469598103934665603u;  // FNV-1a over the pixels
  for (const Rgb& c : p.pixels) {
    const auto pixel = static_cast<unsigned long>((c.r << 16) | (c.g << 8) | c.b);
    if (pixel != 0) ++lit;
    hash = (hash ^ pixel) * 1099511628211u;
  }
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
  const char* command = argc >= 2 ? argv[1] : "";
  const bool dummy = std::strcmp(command, "dummy") == 0;
  const bool measure = std::strcmp(command, "measure") == 0;
  if (dummy ? argc != 2 : argc != 3 && !(measure && argc == 4)) {
    std::fprintf(stderr,
                 "usage: x11_probe close|wmclose|lit|digest|focus WINDOW | measure WINDOW [PNG]"
                 " | dummy\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_probe: no display\n");
    return 2;
  }
  int rc = 2;
  if (dummy) {
    rc = Dummy(display);
  } else {
    const auto window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    if (std::strcmp(command, "close") == 0) rc = Close(display, window);
    if (std::strcmp(command, "wmclose") == 0) rc = WindowManagerClose(display, window);
    if (std::strcmp(command, "lit") == 0) rc = CountLit(display, window);
    if (std::strcmp(command, "digest") == 0) rc = Digest(display, window);
    if (std::strcmp(command, "focus") == 0) rc = Focus(display, window);
    if (measure) rc = Measure(display, window, argc == 4 ? argv[3] : nullptr);
  }
  XCloseDisplay(display);
  return rc;
}
