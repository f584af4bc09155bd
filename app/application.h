#pragma once
// The program's one Application: start-up, the main loop of setup screen and frame loop,
// and the end.

#include <cstdint>

class Application {
 public:
  int16_t GraphDriver = 0;  // 0 = detect; written back by StartGraphics
  int16_t GraphMode = 0;
  int16_t GraphError = 0;   // LastError right after StartGraphics
  int32_t Page = 0;         // page the current frame draws into, 0 or 1
  uint32_t FrameStart = 0;  // ClockTicks at the start of the current frame
  int64_t FramesDrawn = 0;  // frames shown since the program started

  // Start-up: display, pointer, world defaults, heap mark. Ends the process itself with
  // a one-line message when the display cannot be started.
  void Init();
  // Setup screen and frame loop, in turn, until the user quits from the setup screen.
  void Run();
  // Back to text mode.
  void Done();

  // Waits until no pointer button is down, then drops every waiting key.
  void WaitForRelease();
  // Returns at the start of the next vertical retrace.
  void WaitRetrace();
  // One frame of the frame loop.
  void RunFrame();
};

extern Application TheApplication;

// Init, Run and Done on TheApplication; returns the process exit code. A ProgramExit
// thrown from any waiting call (the window was closed) ends the program at once.
int RunProgram();
