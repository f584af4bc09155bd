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

// The output rows a call wrote, [first, end); empty when none.
struct RowBand {
  int first = 0, end = 0;
};

// The same, for a picture shown again and again: only what changed since the previous call
// is scaled again. Within each line of the picture, the stretch from its first to its last
// changed pixel is scaled across; when `out` still holds that call's result (same place,
// same size), only the output pixels made from those stretches are written, else all.
class SharpScaler {
 public:
  RowBand Scale(const uint32_t* picture, int w, int h, uint32_t* out, int pitch, bool out_kept);

 private:
  struct Tap {
    int a, b, weight;  // source pixels a and b, and the weight of b in 256ths
  };
  // Output columns [first, end) read from some changed source column.
  struct Span {
    int first = 0, end = 0;
  };
  static std::vector<Tap> AxisTaps(int out_len, int src_len, int factor);
  void ScaleLine(int line, Span columns);

  int w_ = 0, h_ = 0;
  std::vector<Tap> columns_, rows_;
  // For each source column x (and one past the last): the first output column whose right
  // tap is at x or beyond, and the first whose left tap is. Taps never go back, and the two
  // taps of a column are neighbours, so the output columns that read from source columns
  // [x0, x1] are [from_column_[x0], past_column_[x1 + 1]).
  std::vector<int> from_column_, past_column_;
  std::vector<uint32_t> picture_;   // the previous call's picture
  std::vector<uint32_t> lines_;     // each picture line scaled across, w_ pixels
  std::vector<Span> line_changed_;  // each picture line's output columns made again
};
