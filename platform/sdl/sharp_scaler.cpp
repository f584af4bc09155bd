/*
 * Resizes the picture in two stages: each picture line is scaled across into a kept buffer, then
 * output rows are made by copying or blending those lines. Tap tables, rebuilt when the output
 * size changes, say which source pixels each output column and row reads. The last picture is kept
 * too, so a later call at the same size redoes only the stretches that differ.
 */
#include "platform/sdl/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/host/changed_stretch.h"

Prescale SharpPrescale(const PictureRect& rect) {
  // Rounded up, so the smooth step only ever shrinks by less than one whole factor:
  // a shrink blurs far less than an enlargement does.
  auto factor = [](int target, int source) { return std::max(1, (target + source - 1) / source); };
  // A target 1000 wide over 640 columns gives (1000 + 639) / 640 = 2; one narrower than the
  // picture gives 1.
  return {factor(rect.w, kScreenWidth), factor(rect.h, kScreenHeight)};
}

std::vector<SharpScaler::Tap> SharpScaler::AxisTaps(int out_len, int src_len, int factor) {
  std::vector<Tap> taps(static_cast<size_t>(out_len));
  const int enlarged = src_len * factor;
  for (int o = 0; o < out_len; ++o) {
    // The output pixel's centre in the enlarged picture, where texel i is centred at i + 0.5.
    const double u = std::clamp((o + 0.5) * enlarged / out_len - 0.5, 0.0, enlarged - 1.0);
    const int i = static_cast<int>(u);
    const int j = std::min(i + 1, enlarged - 1);
    // With 640 columns going to 1000 by factor 2, output 1 has u = 1.5 * 1280 / 1000 - 0.5 = 1.42:
    // between texels 1 and 2, which are source pixels 0 and 1, with weight 108.
    Tap tap{i / factor, j / factor, static_cast<int>(std::lround((u - i) * 256))};
    // A tap that reads one pixel names it twice, so a change in the unused neighbour does not mark
    // this output as stale. Rounding can bring the weight up to a full 256.
    if (tap.a == tap.b || tap.weight == 0) {
      tap = {tap.a, tap.a, 0};
    } else if (tap.weight >= 256) {
      tap = {tap.b, tap.b, 0};
    }
    taps[static_cast<size_t>(o)] = tap;
  }
  return taps;
}

namespace {
uint32_t Blend(uint32_t p, uint32_t q, int weight) {
  const uint32_t w = static_cast<uint32_t>(weight), v = 256 - w;
  // Red and blue share one multiplication: the weights add up to 256, so each sum fits the eight
  // free bits above its channel.
  const uint32_t rb = ((p & 0xFF00FFu) * v + (q & 0xFF00FFu) * w) >> 8 & 0xFF00FFu;
  const uint32_t g = ((p & 0x00FF00u) * v + (q & 0x00FF00u) * w) >> 8 & 0x00FF00u;
  return 0xFF000000u | rb | g;
}
}  // namespace

void SharpScaler::ScaleLine(int line, Span columns) {
  const uint32_t* src = picture_.data() + static_cast<size_t>(line) * kScreenWidth;
  uint32_t* out = lines_.data() + static_cast<size_t>(line) * static_cast<size_t>(w_);
  for (int x = columns.first; x < columns.end; ++x) {
    const Tap& t = columns_[static_cast<size_t>(x)];
    out[x] = t.weight == 0 ? src[t.a] : Blend(src[t.a], src[t.b], t.weight);
  }
}

RowBand SharpScaler::Scale(const uint32_t* picture, int w, int h, uint32_t* out, int pitch,
                           bool out_kept) {
  if (w <= 0 || h <= 0) return {};
  const size_t page_pixels = static_cast<size_t>(kScreenWidth) * kScreenHeight;
  const bool same_size = w == w_ && h == h_ && !picture_.empty();
  if (!same_size) {
    const Prescale prescale = SharpPrescale({0, 0, w, h});
    w_ = w;
    h_ = h;
    columns_ = AxisTaps(w, kScreenWidth, prescale.x);
    rows_ = AxisTaps(h, kScreenHeight, prescale.y);
    from_column_.resize(kScreenWidth + 1);
    past_column_.resize(kScreenWidth + 1);
    // At w = 1280 the first output column reading source column 5 is 10 and the first reading
    // column 6 is 12, so a change in column 5 redoes outputs 10 and 11.
    for (int x = 0, from = 0, past = 0; x <= kScreenWidth; ++x) {
      while (from < w && columns_[static_cast<size_t>(from)].b < x) ++from;
      while (past < w && columns_[static_cast<size_t>(past)].a < x) ++past;
      from_column_[static_cast<size_t>(x)] = from;
      past_column_[static_cast<size_t>(x)] = past;
    }
    lines_.assign(static_cast<size_t>(w) * kScreenHeight, 0);
    picture_.assign(page_pixels, 0);
    out_kept = false;
  }
  line_changed_.assign(kScreenHeight, Span{});
  for (int line = 0; line < kScreenHeight; ++line) {
    const uint32_t* src = picture + static_cast<size_t>(line) * kScreenWidth;
    uint32_t* kept = picture_.data() + static_cast<size_t>(line) * kScreenWidth;
    LineStretch changed{0, kScreenWidth};
    if (same_size) {
      changed = ChangedStretch(src, kept, kScreenWidth);
      if (changed.Empty()) continue;
    }
    std::copy(src + changed.first, src + changed.end, kept + changed.first);
    const Span columns{from_column_[static_cast<size_t>(changed.first)],
                       past_column_[static_cast<size_t>(changed.end)]};
    ScaleLine(line, columns);
    line_changed_[static_cast<size_t>(line)] = columns;
  }
  // Starts inside out, so it stays empty if no row is written; unchanged rows between written ones
  // fall inside it.
  RowBand band{h, 0};
  for (int y = 0; y < h; ++y) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    Span span{0, w};
    if (out_kept) {
      const Span& upper = line_changed_[static_cast<size_t>(t.a)];
      const Span& lower = line_changed_[static_cast<size_t>(t.b)];
      // An empty span starts at 0, so merging it in would stretch the result to the left edge.
      if (upper.first >= upper.end) {
        span = lower;
      } else if (lower.first >= lower.end) {
        span = upper;
      } else {
        span = {std::min(upper.first, lower.first), std::max(upper.end, lower.end)};
      }
      if (span.first >= span.end) continue;
    }
    band.first = std::min(band.first, y);
    band.end = y + 1;
    uint32_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    const uint32_t* upper = lines_.data() + static_cast<size_t>(t.a) * static_cast<size_t>(w);
    if (t.weight == 0) {
      std::copy(upper + span.first, upper + span.end, row + span.first);
    } else {
      const uint32_t* lower = lines_.data() + static_cast<size_t>(t.b) * static_cast<size_t>(w);
      for (int x = span.first; x < span.end; ++x) row[x] = Blend(upper[x], lower[x], t.weight);
    }
  }
  if (band.first >= band.end) return {};
  return band;
}

void SharpScale(const uint32_t* picture, int w, int h, uint32_t* out, int pitch) {
  SharpScaler scaler;
  scaler.Scale(picture, w, h, out, pitch, false);
}
