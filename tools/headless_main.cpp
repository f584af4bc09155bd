// evofield-headless: the program over the headless backend (minimal runner).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/application.h"
#include "platform/display.h"
#include "platform/headless/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/png_writer.h"
#include "sim/run_observer.h"

namespace {
// Lets the program run unattended. It pushes an 'S' key whenever a setup screen is entered, and
// ends the run by throwing ProgramExit out of FrameShown once the frame number reaches the limit.
class FrameLimit : public RunObserver {
 public:
  FrameLimit(long frames, std::string screenshot) : frames_(frames), screenshot_(screenshot) {}
  void SetupScreenEntered() override { Keys().PushChar('S'); }
  void FrameShown(int64_t frame, const World&) override {
    if (frame < frames_) return;
    if (!screenshot_.empty()) {
      const std::string error = WritePagePng(screenshot_, Screen().Page(Screen().ShownPage()));
      if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    }
    throw ProgramExit{0};
  }

 private:
  long frames_;
  std::string screenshot_;
};
}  // namespace

int main(int argc, char** argv) {
  long frames = 1000;
  std::string screenshot;
  // Options are read in pairs of name and value, so a last argument without a value is passed
  // over, as is a pair with another name.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--frames") frames = std::atol(argv[i + 1]);
    if (option == "--screenshot") screenshot = argv[i + 1];
  }
  HeadlessBackend backend;
  InstallBackend(&backend);
  FrameLimit limit(frames, screenshot);
  SetRunObserver(&limit);
  const int code = RunProgram();
  // The observer and the backend are locals of main, so both pointers are withdrawn before the
  // objects go away.
  SetRunObserver(nullptr);
  InstallBackend(nullptr);
  return code;
}
