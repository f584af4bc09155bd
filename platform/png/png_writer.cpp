/*
 * Encodes palette indices as an indexed PNG through libpng and reports the outcome as a Status.
 * WritePagePng passes a page at screen size to WritePalettePng, which gives WriteWholeFile a
 * callback that runs Encode on the stream it receives. An error inside libpng goes to OnPngError,
 * which fills the PngFailure on Encode's stack and jumps back there to clean up.
 */
#include "platform/png/png_writer.h"

#if defined(EVOFIELD_HAVE_PNG)
#include <png.h>
#endif

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/palette.h"
#include "platform/system.h"

bool PngWritingAvailable() {
#if defined(EVOFIELD_HAVE_PNG)
  return true;
#else
  return false;
#endif
}

namespace {

#if defined(EVOFIELD_HAVE_PNG)
// libpng's own handler would print its message; the caller reports the failure once,
// with the system's reason when there is one.
struct PngFailure {
  std::string message;
  int cause = 0;
};

// libpng does not allow its error handler to return, so this one saves errno before a later call
// can change it and jumps to the setjmp in Encode.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  failure->cause = errno;
  failure->message = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

Status Reason(int cause) {
  return Status::Failure(std::strerror(cause != 0 ? cause : EIO));
}

// Encodes the picture into an open stream.
Status Encode(FILE* file, const uint8_t* pixels, int width, int height) {
  PngFailure failure;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    return Status::Failure("out of memory");
  }
  // Gives 0 when first set and 1 when OnPngError jumps back, so it has to stand before the writing
  // calls below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return failure.cause != 0 ? Reason(failure.cause) : Status::Failure(failure.message);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
  png_set_PLTE(png, info, colours, 16);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // One byte a pixel with no padding between rows: at width 640, row 2 starts at byte 1280.
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Cleared so that a failed flush reports its own cause and not an older errno; Reason turns a
  // remaining 0 into EIO.
  errno = 0;
  if (std::fflush(file) != 0) return Reason(errno);
  return {};
}
#endif

}  // namespace

Status WritePalettePng(const std::string& path, const uint8_t* pixels, int width, int height,
                       const WholeFileAbandon& abandon) {
#if defined(EVOFIELD_HAVE_PNG)
  return WriteWholeFile(
      path, [&](FILE* file) { return Encode(file, pixels, width, height); }, abandon);
#else
  (void)path;
  (void)pixels;
  (void)width;
  (void)height;
  (void)abandon;
  return Status::Failure(kNoPngInThisBuild);
#endif
}

Status WritePagePng(const std::string& path, const PagePixels& page,
                    const WholeFileAbandon& abandon) {
  return WritePalettePng(path, page.data(), kScreenWidth, kScreenHeight, abandon);
}
