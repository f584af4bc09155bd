#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

namespace {
// Placeholder: no window yet.
class SdlBackend : public Backend {
 public:
  bool OpenDisplay() override { return false; }
  void CloseDisplay() override {}
  void BeforeKeyTest() override {}
  void WaitForKey() override { throw ProgramExit{0}; }
  void BeforePointerRead() override {}
  uint32_t ClockTicks() override { return SDL_GetTicks(); }
  bool RetraceBit() override { return true; }
};
}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() {
  return std::make_unique<SdlBackend>();
}
