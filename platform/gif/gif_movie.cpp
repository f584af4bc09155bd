/*
 * Encodes successive pages as an animated GIF held in memory. The first Add opens the giflib
 * encoder through Start; each Add then finds the rectangle that differs from the last page and
 * writes its delay and its scaled pixels. giflib hands the encoded bytes back through WriteOut to
 * Append, which gathers them in bytes_. The first failure stays in error_ and makes later calls to
 * Add return false. Finish closes the encoder, which writes the end of the file, and only then
 * hands the bytes over.
 */
#include "platform/gif/gif_movie.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/palette.h"

namespace {

// One frame lasts 65536 / 1193182 s, 6553600 / 1193182 centiseconds.
constexpr int64_t kFrameTime = 6553600;
constexpr int64_t kCentisecond = 1193182;
constexpr int kColourBits = 4;

GifFileType* File(void* gif) {
  return static_cast<GifFileType*>(gif);
}

// giflib takes any result other than `count` for a failed write, so 0 carries a false from Append
// back as an error of the giflib call.
int WriteOut(GifFileType* gif, const GifByteType* data, int count) {
  return static_cast<GifMovie*>(gif->UserData)->Append(data, count) ? count : 0;
}

// The smallest rectangle holding every pixel in which the pages differ; none when they agree.
struct Rectangle {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  bool Empty() const { return right < left || bottom < top; }
};

Rectangle ChangedRectangle(const PagePixels& before, const PagePixels& after) {
  // Starts inside out, so the first differing row sets all four edges; without one, right stays -1
  // and Empty() holds.
  Rectangle r{kScreenWidth, kScreenHeight, -1, -1};
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* a = before.data() + static_cast<size_t>(y) * kScreenWidth;
    const uint8_t* b = after.data() + static_cast<size_t>(y) * kScreenWidth;
    const auto first = std::mismatch(a, a + kScreenWidth, b).first;
    if (first == a + kScreenWidth) continue;
    // Needs no lower bound: the row differs at `first`, where the scan stops at the latest.
    int last = kScreenWidth - 1;
    while (a[last] == b[last]) --last;
    r.top = std::min(r.top, y);
    r.bottom = y;
    r.left = std::min(r.left, static_cast<int>(first - a));
    r.right = std::max(r.right, last);
  }
  return r;
}

}  // namespace

GifMovie::GifMovie(int64_t frames_per_picture, int scale)
    : frames_per_picture_(std::clamp<int64_t>(frames_per_picture, 1, kMaxFramesPerPicture)),
      scale_(std::clamp(scale, 1, kMaxScale)) {}

GifMovie::~GifMovie() {
  // Closing still writes through Append; bytes_ is alive here, since members are destroyed after
  // this body.
  if (gif_ != nullptr) EGifCloseFile(File(gif_), nullptr);
}

bool GifMovie::Append(const uint8_t* data, int count) {
  // giflib is C: nothing may be thrown through it.
  try {
    bytes_.append(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

bool GifMovie::Fail(const char* what, int gif_error) {
  // Only the first failure is kept, as later ones may merely follow from it. The result is false
  // in either case, so callers can return it directly.
  if (error_.empty()) {
    const char* reason = GifErrorString(gif_error);
    error_ = std::string(what) + ": " + (reason != nullptr ? reason : "failed");
    if (gif_error == E_GIF_ERR_WRITE_FAILED) error_ = std::string(what) + ": out of memory";
  }
  return false;
}

bool GifMovie::Start() {
  int error = 0;
  GifFileType* gif = EGifOpen(this, WriteOut, &error);
  if (gif == nullptr) return Fail("GIF", error);
  // Stored before the next step can fail, so that Finish or the destructor closes an encoder whose
  // Start broke off.
  gif_ = gif;
  GifColorType colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
  ColorMapObject* palette = GifMakeMapObject(16, colours);
  if (palette == nullptr) return Fail("GIF", E_GIF_ERR_NOT_ENOUGH_MEM);
  EGifSetGifVersion(gif, true);
  const int written = EGifPutScreenDesc(gif, kScreenWidth * scale_, kScreenHeight * scale_,
                                        kColourBits, 0, palette);
  // giflib keeps its own copy of the palette, so this one is freed whether or not the write
  // succeeded.
  GifFreeMapObject(palette);
  if (written == GIF_ERROR) return Fail("GIF", gif->Error);
  // Looping for ever: the application extension every player knows, with a count of 0.
  static const GifByteType kLoop[3] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(gif, 3, kLoop) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif) == GIF_ERROR) {
    return Fail("GIF", gif->Error);
  }
  return true;
}

int GifMovie::NextDelay() {
  // With one frame a picture, 6553600 units are owed at first: the delay is 5 and 587690 remain.
  // The next sum, 7141290, gives 6 and leaves -17802, so the delays alternate around 5.49. A
  // negative rest means the last delay was rounded up.
  time_owed_ += frames_per_picture_ * kFrameTime;
  // Rounded to the nearest centisecond; what is left over is owed to the next picture.
  const int64_t delay = (time_owed_ + kCentisecond / 2) / kCentisecond;
  time_owed_ -= delay * kCentisecond;
  return static_cast<int>(delay);
}

bool GifMovie::Add(const PagePixels& page) {
  if (finished_ || !error_.empty()) return false;
  if (gif_ == nullptr && !Start()) return false;
  GifFileType* gif = File(gif_);
  // The first picture covers the whole page, because previous_ holds nothing that a player has
  // drawn yet.
  Rectangle r = pictures_ == 0 ? Rectangle{0, 0, kScreenWidth - 1, kScreenHeight - 1}
                               : ChangedRectangle(previous_, page);
  // A picture like the one before still takes its time: one pixel, as it was.
  if (r.Empty()) r = Rectangle{0, 0, 0, 0};

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;  // each picture is drawn over the one before
  control.UserInputFlag = false;
  control.DelayTime = NextDelay();
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
      GIF_ERROR) {
    return Fail("GIF", gif->Error);
  }
  // The edges are inclusive, hence the + 1: columns 10 to 12 at scale 2 make a width of 6.
  const int width = (r.right - r.left + 1) * scale_;
  const int height = (r.bottom - r.top + 1) * scale_;
  if (EGifPutImageDesc(gif, r.left * scale_, r.top * scale_, width, height, false, nullptr) ==
      GIF_ERROR) {
    return Fail("GIF", gif->Error);
  }
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  for (int y = r.top; y <= r.bottom; ++y) {
    const uint8_t* row = page.data() + static_cast<size_t>(y) * kScreenWidth;
    // Repeats each pixel scale_ times: at scale 2 with left 10, x = 0 to 5 reads columns 10, 10,
    // 11, 11, 12, 12. The loop below repeats the finished line downwards in the same way.
    for (int x = 0; x < width; ++x) line[static_cast<size_t>(x)] = row[r.left + x / scale_];
    for (int copy = 0; copy < scale_; ++copy) {
      if (EGifPutLine(gif, line.data(), width) == GIF_ERROR) return Fail("GIF", gif->Error);
    }
  }
  // Updated only once the picture is written whole, as the next rectangle is measured against what
  // the player then shows.
  previous_ = page;
  ++pictures_;
  return true;
}

bool GifMovie::Finish(std::string& bytes) {
  if (finished_) return false;
  finished_ = true;
  // Without a picture a GIF is no image at all: readers refuse it.
  if (pictures_ == 0 && error_.empty()) error_ = "no frame was captured";
  if (gif_ != nullptr) {
    int error = 0;
    // Must come before bytes_ is moved out: closing appends the GIF's trailer to it.
    const int closed = EGifCloseFile(File(gif_), &error);
    // Cleared so that the destructor does not close the encoder a second time.
    gif_ = nullptr;
    if (closed == GIF_ERROR) Fail("GIF", error);
  }
  if (!error_.empty()) return false;
  bytes = std::move(bytes_);
  bytes_.clear();
  return true;
}
