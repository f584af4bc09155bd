#pragma once
// Puts the composed 640 x 350 picture on the window, letterboxed and sharply scaled.

#include <cstdint>
#include <memory>

struct SDL_Window;

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows `picture` (640 x 350, 0xAARRGGBB) and presents it. `whole`: the window lost what
  // it showed (exposed, resized) and is drawn whole; otherwise a presenter may put on it
  // only what changed since the last picture.
  virtual void Show(const uint32_t* picture, bool whole) = 0;
  // The drawable area in pixels (more than the window's size on high-DPI screens).
  virtual void OutputSize(int* w, int* h) = 0;
  // The graphics device lost its textures; they are made again at the next Show.
  virtual void DeviceReset() {}
};

// A renderer on the graphics processor, or null when the only one to be had emulates a
// processor in software (then drawing on the window's surface costs far less).
std::unique_ptr<Presenter> MakeGpuPresenter(SDL_Window* window);
// Scales on the processor straight into the window's surface. Null if it has none.
std::unique_ptr<Presenter> MakeSurfacePresenter(SDL_Window* window);
