/*
 * Shows a finished picture in an SDL window, letterboxed, through one of two Presenter
 * implementations. GpuPresenter uploads the picture to a texture and lets the renderer scale it;
 * SurfacePresenter scales on the processor and sends the window's surface. Each factory returns
 * null when its way cannot be used, and MakeGpuPresenter also when the renderer proves to draw in
 * software. Show works out the layout anew on each call, so it follows a resized window by itself.
 */
#include "platform/sdl/presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/sdl/sharp_scaler.h"

namespace {

using GetStringFn = const unsigned char* (*)(unsigned int);

// Mesa's software rasterisers and their kind: real pixels, but drawn by the processor.
bool EmulatedGraphics(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  // A renderer that cannot describe itself counts as emulated, so MakeGpuPresenter gives it up.
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  // Comparing six letters also covers SDL's OpenGL ES renderers; other backends are accepted
  // without asking for a driver name.
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  const auto get_string = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get_string(kGlRenderer);
  if (name == nullptr) return false;
  const char* text = reinterpret_cast<const char*>(name);
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (std::strstr(text, soft) != nullptr) return true;
  }
  return false;
}

// Owns the renderer and both textures. With a prescale above 1 the page is first drawn enlarged
// into scaled_, and that texture is then drawn into the letterbox; otherwise page_ is drawn
// directly.
class GpuPresenter final : public Presenter {
 public:
  explicit GpuPresenter(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~GpuPresenter() override {
    // The textures go first: SDL_DestroyRenderer frees those still attached, and the pointers kept
    // here would then dangle.
    DeviceReset();
    SDL_DestroyRenderer(renderer_);
  }
  GpuPresenter(const GpuPresenter&) = delete;
  GpuPresenter& operator=(const GpuPresenter&) = delete;

  void OutputSize(int* w, int* h) override { SDL_GetRendererOutputSize(renderer_, w, h); }

  // Drops both textures and nulls the pointers, which makes EnsureTextures create them again at
  // the next Show.
  void DeviceReset() override {
    if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
    if (page_ != nullptr) SDL_DestroyTexture(page_);
    scaled_ = nullptr;
    page_ = nullptr;
  }

  void Show(const uint32_t* picture, bool /*whole*/) override {
    int ow = 0, oh = 0;
    OutputSize(&ow, &oh);
    const PictureRect rect = LetterboxRect(ow, oh);
    if (!EnsureTextures(SharpPrescale(rect))) return;
    SDL_UpdateTexture(page_, nullptr, picture, kScreenWidth * 4);
    SDL_Texture* source = page_;
    // When the target cannot be set, source stays page_ and the frame is still drawn, in one step.
    if (scaled_ != nullptr && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
      SDL_RenderCopy(renderer_, page_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      source = scaled_;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect dst{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderCopy(renderer_, source, nullptr, &dst);
    SDL_RenderPresent(renderer_);
  }

 private:
  bool EnsureTextures(const Prescale& prescale) {
    if (page_ == nullptr) {
      page_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidth, kScreenHeight);
      if (page_ == nullptr) return false;
      SDL_SetTextureScaleMode(page_, SDL_ScaleModeNearest);
    }
    if (scaled_ != nullptr && (scaled_size_.x != prescale.x || scaled_size_.y != prescale.y)) {
      SDL_DestroyTexture(scaled_);
      scaled_ = nullptr;
    }
    if (scaled_ == nullptr && (prescale.x > 1 || prescale.y > 1)) {
      scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  kScreenWidth * prescale.x, kScreenHeight * prescale.y);
      // Without a target the page is scaled smoothly in one step: softer, still right.
      if (scaled_ != nullptr) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
      // Stored even if creation failed; scaled_ is then still null, so the next Show tries again.
      scaled_size_ = prescale;
    }
    if (scaled_ == nullptr) SDL_SetTextureScaleMode(page_, SDL_ScaleModeLinear);
    return true;
  }

  SDL_Renderer* renderer_;
  SDL_Texture* page_ = nullptr;    // the page, one texel a pixel
  SDL_Texture* scaled_ = nullptr;  // the page enlarged by whole factors
  Prescale scaled_size_{0, 0};
};

// Draws into the window's own surface, and remembers that surface's address, pixels and size to
// tell whether the last frame is still on it, so that unchanged rows need not be drawn or sent
// again.
class SurfacePresenter final : public Presenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

  void OutputSize(int* w, int* h) override { SDL_GetWindowSizeInPixels(window_, w, h); }

  void Show(const uint32_t* picture, bool whole) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    const PictureRect rect = LetterboxRect(surface->w, surface->h);
    // Both formats keep red, green and blue in the same bits of a 32-bit pixel as the picture
    // does, so the scaler can write straight into the surface.
    const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                        surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    if (direct) {
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      auto* pixels = static_cast<uint32_t*>(surface->pixels);
      const int pitch = surface->pitch / 4;
      // The surface keeps what was drawn on it until it is made anew (after a resize).
      const bool kept = surface == last_surface_ && pixels == last_pixels_ &&
                        surface->w == last_w_ && surface->h == last_h_;
      // The scaler writes only inside rect, so the bars need painting just once for each new
      // surface.
      if (!kept) FillBars(pixels, pitch, surface->w, surface->h, rect);
      const RowBand band = scaler_.Scale(
          picture, rect.w, rect.h,
          pixels + static_cast<size_t>(rect.y) * static_cast<size_t>(pitch) + rect.x, pitch, kept);
      last_surface_ = surface;
      last_pixels_ = pixels;
      last_w_ = surface->w;
      last_h_ = surface->h;
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
      // With `whole` set, even a kept surface falls through to the full update below.
      if (kept && !whole) {
        // The window still shows the rest: only the rows written go to the window system.
        if (band.first >= band.end) return;
        // The band counts rows from the top of the picture and its end is exclusive: with rect.y
        // 20 and a band from 5 to 9, the four rows 25 to 28 are sent.
        const SDL_Rect rows{rect.x, rect.y + band.first, rect.w, band.end - band.first};
        SDL_UpdateWindowSurfaceRects(window_, &rows, 1);
        return;
      }
    } else {
      ShowConverted(picture, surface, rect);
      // Forgets the surface, so a later direct frame repaints it in full; the scaler's last result
      // went to scaled_, not there.
      last_surface_ = nullptr;
    }
    SDL_UpdateWindowSurface(window_);
  }

 private:
  // An unusual surface format: scale into our own pixels and let SDL convert them.
  void ShowConverted(const uint32_t* picture, SDL_Surface* surface, PictureRect rect) {
    scaled_.resize(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h));
    scaler_.Scale(picture, rect.w, rect.h, scaled_.data(), rect.w, true);
    // This surface only borrows the memory of scaled_, so the vector must not be resized before
    // the blit, and freeing the surface leaves the pixels alone.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(scaled_.data(), rect.w, rect.h, 32,
                                                             rect.w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (source == nullptr) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_Rect dst;
    dst.x = rect.x;
    dst.y = rect.y;
    dst.w = rect.w;
    dst.h = rect.h;
    SDL_BlitSurface(source, nullptr, surface, &dst);
    SDL_FreeSurface(source);
  }

  // Blackens what lies outside rect: whole rows above and below it, and the ends of the rows
  // beside it. With w 1000, rect.x 180 and rect.w 640, those ends are pixels 0 to 179 and 820 to
  // 999.
  static void FillBars(uint32_t* pixels, int pitch, int w, int h, const PictureRect& rect) {
    constexpr uint32_t kBlack = 0xFF000000u;
    for (int y = 0; y < h; ++y) {
      uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
      if (y < rect.y || y >= rect.y + rect.h) {
        std::fill(row, row + w, kBlack);
      } else {
        std::fill(row, row + rect.x, kBlack);
        std::fill(row + rect.x + rect.w, row + w, kBlack);
      }
    }
  }

  SDL_Window* window_;
  SharpScaler scaler_;
  std::vector<uint32_t> scaled_;
  // Only compared, never dereferenced, since SDL may have freed the surface meanwhile.
  const SDL_Surface* last_surface_ = nullptr;
  const void* last_pixels_ = nullptr;
  int last_w_ = 0, last_h_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> MakeGpuPresenter(SDL_Window* window) {
  // Render targets are asked for first, for the enlarged texture; a renderer without them still
  // serves, as Show can draw the page directly.
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) return nullptr;
  if (EmulatedGraphics(renderer)) {
    // SDL does not let a window's surface be used alongside a renderer, so the rejected one must
    // be gone before MakeSurfacePresenter can take the window.
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  return std::make_unique<GpuPresenter>(renderer);
}

std::unique_ptr<Presenter> MakeSurfacePresenter(SDL_Window* window) {
  // Tried here so that failure shows at creation; Show fetches the surface again each time,
  // because a resize invalidates it.
  if (SDL_GetWindowSurface(window) == nullptr) return nullptr;
  return std::make_unique<SurfacePresenter>(window);
}
