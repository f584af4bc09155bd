#include "app/application.h"

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "sim/population.h"
#include "sim/run_observer.h"
#include "sim/world.h"
#include "ui/pointer_device.h"
#include "ui/setup_screen.h"
#include "ui/setup_screen_layout.h"
#include "ui/statistics.h"

Application TheApplication;

namespace {
[[noreturn]] void EndWithMessage(const char* lead, const std::string& text, int code) {
  std::fputs(lead, stdout);
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  std::exit(code);
}
}  // namespace

void Application::Init() {
  if (RegisterDriver() < 0) {
    std::fputs("Error registering driver: ", stdout);
    EndWithMessage("", ErrorText(LastError()), 1);
  }
  GraphDriver = 0;
  StartGraphics(GraphDriver, GraphMode, "");
  GraphError = LastError();
  // A display that cannot start is a failure, so the exit code says so.
  if (GraphError != 0) EndWithMessage("Graphics error:", ErrorText(GraphError), 1);
  SetMode(1);
  CreatePointer();
  Pointer().SetXRange(kPointerMinX, kPointerMaxX);
  Pointer().SetYRange(kPointerMinY, kPointerMaxY);
  Pointer().SetPosition(kPointerStartX, kPointerStartY);
  SetDefaults(TheWorld);
  MarkHeap(TheWorld.HeapMark);
}

void Application::Run() {
  for (;;) {
    Observer().SetupScreenEntered();
    SetupScreen(TheWorld, Page);
    Observer().SetupScreenLeft();
    // The population exists from here on; a watcher hears of it before the wait below,
    // which lasts as long as a button is held.
    if (!TheWorld.QuitRequested) Observer().PopulationCreated(TheWorld);
    WaitForRelease();
    if (TheWorld.QuitRequested) {
      Observer().ProgramEnded();
      return;
    }
    while (!TheWorld.ReturnToMenu) RunFrame();
    WaitForRelease();
  }
}

void Application::Done() {
  CloseGraphics();
}

void Application::WaitForRelease() {
  do {
    Pointer().Read();
  } while (PointerFields().RightButton != 0 || PointerFields().LeftButton != 0);
  while (KeyAvailable()) ReadKeyCode();
}

void Application::WaitRetrace() {
  while (RetraceInProgress()) {
  }
  while (!RetraceInProgress()) {
  }
}

void Application::RunFrame() {
  Observer().FrameBegins(FramesDrawn + 1);
  FrameStart = ClockTicks();
  Page = 1 - Page;
  WaitRetrace();
  SetDrawPage(Page);
  // Every frame starts from a cleared page, so leaving out a picture that nobody sees
  // changes no picture that anyone does.
  BeginPicture();
  ClearPage();
  SetColour(colour::kWhite);
  DrawLine(kDividerX, 0, kDividerX, kScreenHeight - 1);
  FrameStep(TheWorld);
  if (TheWorld.ShowStatistics) DrawStatistics(TheWorld);
  ShowPage(Page);
  ++FramesDrawn;
  Observer().FrameShown(FramesDrawn, TheWorld);
  // At most one frame per clock tick; the wait also ends at the midnight restart.
  while (!TickHasMovedOn(FrameStart, ClockTicks())) {
  }
  Pointer().Read();
}

int RunProgram() {
  int code = 0;
  try {
    TheApplication.Init();
    TheApplication.Run();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  TheApplication.Done();
  return code;
}
