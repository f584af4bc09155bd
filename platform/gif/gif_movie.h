#pragma once
// Animated GIFs of pages in the 16-colour palette: lossless, each picture holding only the
// rectangle that changed since the one before, played at the program's pace (one frame a
// clock tick, 1193182 / 65536 a second) and looping.
//
// The file is built in memory and written at the end in one piece by the writer of whole
// files (platform/whole_file.h), so a movie is either whole or not there at all.

#include <cstdint>
#include <string>

#include "platform/framebuffer.h"

class GifMovie {
 public:
  // A picture's delay is GIF's 16-bit count of centiseconds: this many frames fit in one.
  static constexpr int64_t kMaxFramesPerPicture = 10000;
  static constexpr int kMaxScale = 2;

  // Each picture stands for `frames_per_picture` frames (1 to kMaxFramesPerPicture) and is
  // drawn `scale` times as large as the page (1 or 2).
  GifMovie(int64_t frames_per_picture, int scale);
  ~GifMovie();
  GifMovie(const GifMovie&) = delete;
  GifMovie& operator=(const GifMovie&) = delete;

  // Adds the page as the next picture. False once anything has failed; Error() tells why.
  bool Add(const PagePixels& page);
  int64_t Pictures() const { return pictures_; }
  // The whole file, ended; false (with Error()) when it could not be made or holds no
  // picture. Nothing can be added afterwards.
  bool Finish(std::string& bytes);
  const std::string& Error() const { return error_; }

  // The output function's sink, for giflib (a C library: it calls back through a pointer).
  bool Append(const uint8_t* data, int count);

 private:
  bool Start();
  bool Fail(const char* what, int gif_error);
  // Centiseconds until the next picture, the fractions carried so that the pace of a long
  // movie is exact.
  int NextDelay();

  int64_t frames_per_picture_;
  int scale_;
  void* gif_ = nullptr;  // giflib's GifFileType while the file is open
  std::string bytes_;
  std::string error_;
  PagePixels previous_{};
  int64_t pictures_ = 0;
  int64_t time_owed_ = 0;  // in 1/1193182 centisecond: time shown so far, less the delays given
  bool finished_ = false;
};
