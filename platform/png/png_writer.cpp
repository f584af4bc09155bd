#include "platform/png/png_writer.h"

#if defined(EVOFIELD_HAVE_PNG)
#include <png.h>
#endif

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

// The temporary name being written, kept where a signal handler can read it.
char being_written[4096];
volatile std::sig_atomic_t writing = 0;

std::string Reason(int cause) {
  return std::strerror(cause != 0 ? cause : EIO);
}

#if defined(EVOFIELD_HAVE_PNG)
// libpng's own handler would print its message; the caller reports the failure once,
// with the system's reason when there is one.
struct PngFailure {
  std::string message;
  int cause = 0;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  failure->cause = errno;
  failure->message = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Encodes the picture into an open stream; returns "" or the reason.
std::string Encode(FILE* file, const uint8_t* pixels, int width, int height) {
  PngFailure failure;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    return "out of memory";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return failure.cause != 0 ? Reason(failure.cause) : failure.message;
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
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  errno = 0;
  if (std::fflush(file) != 0) return Reason(errno);
  return {};
}
#endif

// Writes to the path itself: for what is not a regular file.
std::string WriteDirectly(const std::string& path, const PictureEncoder& encode) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return OpenFailure(path, errno);
  std::string error = encode(file);
  errno = 0;
  if (std::fclose(file) != 0 && error.empty()) error = Reason(errno);
  return error;
}

// Where the picture finally lands: a symbolic link is followed, so the link stays and
// the file it names gets the picture.
std::filesystem::path FinalPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::canonical(PathOf(path), ec);
  return ec ? PathOf(path) : target;
}

}  // namespace

std::string WritePalettePng(const std::string& path, const uint8_t* pixels, int width, int height) {
#if defined(EVOFIELD_HAVE_PNG)
  return WritePictureFile(path, [&](FILE* file) { return Encode(file, pixels, width, height); });
#else
  (void)path;
  (void)pixels;
  (void)width;
  (void)height;
  return kNoPngInThisBuild;
#endif
}

std::string WritePictureFile(const std::string& path, const PictureEncoder& encode) {
  const FileKind kind = KindOf(path);
  if (kind == FileKind::kDirectory) return Reason(EISDIR);
  if (kind != FileKind::kRegular && kind != FileKind::kMissing) return WriteDirectly(path, encode);
  const std::filesystem::path final_path = FinalPath(path);
  // Hidden, and named for this process, so that neither a listing of pictures nor a
  // second runner writing beside this one takes it for a picture.
  std::string hidden_name(1, '.');
  hidden_name += NameOf(final_path.filename());
  hidden_name += '.';
  hidden_name += std::to_string(ProcessId());
  hidden_name += ".part";
  const std::filesystem::path temporary = final_path.parent_path() / PathOf(hidden_name);
  const std::string temporary_name = NameOf(temporary);
  if (temporary_name.size() >= sizeof being_written) return Reason(ENAMETOOLONG);
  std::memcpy(being_written, temporary_name.c_str(), temporary_name.size() + 1);
  writing = 1;
  std::string error = WriteDirectly(temporary_name, encode);
  std::error_code ec;
  bool refused = error == std::strerror(EACCES);
  if (error.empty()) {
    std::filesystem::rename(temporary, final_path, ec);
    refused = ec == std::errc::permission_denied;
    if (ec) error = ec.message();
  }
  if (!error.empty()) std::filesystem::remove(temporary, ec);
  writing = 0;
  // A folder where no file may be made, around a file that may be written, or a device
  // that the host does not show as one (Wine's /dev/full takes no rename): written in
  // place, as the only way there is.
  if (refused) return WriteDirectly(path, encode);
  return error;
}

std::string WritePagePng(const std::string& path, const PagePixels& page) {
  return WritePalettePng(path, page.data(), kScreenWidth, kScreenHeight);
}

const char* PictureBeingWritten() {
  return writing != 0 ? being_written : nullptr;
}
