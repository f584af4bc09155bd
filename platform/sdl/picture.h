#pragma once
// Where the 640 x 350 page appears in the window and how the host pointer maps back onto
// it. The page fills a 4:3 picture (640 x 480 square units: each pixel 48/35 times as tall
// as wide), letterboxed in the window's drawable area. Pure arithmetic in whole pixels.

#include <cstdint>
#include <vector>

#include "platform/framebuffer.h"

inline constexpr int kPictureUnitsWide = 640;
inline constexpr int kPictureUnitsHigh = 480;

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;  // drawable pixels
};

// The largest 4:3 rectangle centred in an output of `output_w` x `output_h` pixels.
PictureRect LetterboxRect(int output_w, int output_h);

// Sharp scaling: the page is first enlarged by these whole factors with nearest-neighbour
// sampling, then smoothly scaled the rest of the way, so edges stay crisp at any size.
struct Prescale {
  int x = 1, y = 1;
};
Prescale SharpPrescale(const PictureRect& rect);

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

// Sharp scaling done on the processor, for windows without a graphics processor behind
// them: `picture` (640 x 350, from ComposePicture) enlarged by SharpPrescale's factors with
// nearest-neighbour sampling and then linearly to `w` x `h`, in one pass, into `out`
// (0xFFRRGGBB, `pitch` pixels a row). Fills the `w` x `h` pixels it is given, nothing else.
void SharpScale(const uint32_t* picture, int w, int h, uint32_t* out, int pitch);

// The same, for a picture shown again and again: lines of the picture that have not changed
// since the previous call are not scaled again, and when `out` still holds that call's
// result (same place, same size), the output rows made only from them are left alone.
class SharpScaler {
 public:
  void Scale(const uint32_t* picture, int w, int h, uint32_t* out, int pitch, bool out_kept);

 private:
  struct Tap {
    int a, b, weight;  // source pixels a and b, and the weight of b in 256ths
  };
  static std::vector<Tap> AxisTaps(int out_len, int src_len, int factor);
  void ScaleLine(int line);

  int w_ = 0, h_ = 0;
  std::vector<Tap> columns_, rows_;
  std::vector<uint32_t> picture_;  // the previous call's picture
  std::vector<uint32_t> lines_;    // each picture line scaled across, w_ pixels
  std::vector<uint8_t> line_changed_;
};

// The arrow's size in page pixels, for tests.
inline constexpr int kArrowWidth = 11;
inline constexpr int kArrowHeight = 17;
