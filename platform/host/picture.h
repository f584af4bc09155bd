#pragma once
// Where the 640 x 350 page appears in a window or a page and how the host pointer maps back onto
// it. The page fills a 4:3 picture (640 x 480 square units: each pixel 48/35 times as tall
// as wide), letterboxed in the window's drawable area. Pure arithmetic in whole pixels.

#include <cstdint>

#include "platform/framebuffer.h"

inline constexpr int kPictureUnitsWide = 640;
inline constexpr int kPictureUnitsHigh = 480;

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;  // drawable pixels
};

// The largest 4:3 rectangle centred in an output of `output_w` x `output_h` pixels.
PictureRect LetterboxRect(int output_w, int output_h);

struct WindowSize {
  int w = 0, h = 0;
};
// The size a window opens at, given the desktop's usable area (0 x 0 when unknown): the
// largest whole multiple of 640 x 480 that fits with room for a frame, or on a desktop
// smaller than that, the largest 4:3 size that fits.
WindowSize OpeningWindowSize(int usable_w, int usable_h);

struct PagePoint {
  int x = 0, y = 0;
};

// A host pointer position in window coordinates to page pixels. The drawable area may
// have more pixels than the window has coordinates (high-DPI). Points outside the
// picture map outside the page; the mouse driver's limits clamp them.
PagePoint WindowToPage(int window_x, int window_y, int window_w, int window_h, int output_w,
                       int output_h);

// Whether a window position lies on the picture.
bool OnPicture(int window_x, int window_y, int window_w, int window_h, int output_w, int output_h);

// The page on view expanded through the palette into 0xAARRGGBB pixels (640 x 350), with
// the pointer's arrow drawn over it, tip at (cursor_x, cursor_y), clipped at the edges.
void ComposePicture(const PagePixels& page, bool cursor_visible, int cursor_x, int cursor_y,
                    uint32_t* out);

// ComposePicture for a picture composed again and again into the same pixels, as a window
// presents frame after frame: only what changed is composed again, the stretch of each
// page line from its first to its last changed pixel and the places of the arrow then and
// now. Into other pixels than the last call's, everything is composed.
class PictureComposer {
 public:
  void Compose(const PagePixels& page, bool cursor_visible, int cursor_x, int cursor_y,
               uint32_t* out);

 private:
  PagePixels page_{};  // the page as last composed
  const uint32_t* out_ = nullptr;
  bool cursor_visible_ = false;
  int cursor_x_ = 0, cursor_y_ = 0;
};

// The arrow's size in page pixels, for tests.
inline constexpr int kArrowWidth = 11;
inline constexpr int kArrowHeight = 17;
