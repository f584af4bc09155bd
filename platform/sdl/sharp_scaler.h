#pragma once
// Sharp scaling of the composed picture (platform/host/picture.h) for the window.

#include <cstdint>
#include <vector>

#include "platform/host/picture.h"

// Sharp scaling: the page is first enlarged by these whole factors with nearest-neighbour
// sampling, then smoothly scaled the rest of the way, so edges stay crisp at any size.
struct Prescale {
  int x = 1, y = 1;
};
Prescale SharpPrescale(const PictureRect& rect);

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
