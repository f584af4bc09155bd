#pragma once
// What a platform backend provides. Exactly one backend is installed at a time; the
// services of display.h, keyboard.h, clock.h and mouse_driver.h call into it at every
// point where the outside world may act.

#include <cstdint>

#include "platform/mouse_driver.h"

class Backend {
 public:
  virtual ~Backend() = default;

  // RegisterDriver: false makes it fail.
  virtual bool RegisterDriver() { return true; }
  // StartGraphics: open the display; false when none can be opened.
  virtual bool OpenDisplay() = 0;
  virtual void CloseDisplay() = 0;
  // After ShowPage: the page on view has changed.
  virtual void PageShown() {}
  // Asked as a frame starts drawing its page (BeginPicture): false when nobody can see or
  // capture that page while it is on view, so its drawing may be left out.
  virtual bool PictureWanted() { return true; }

  // Input calls of the program. The backend feeds Keys() and TheMouseDriver() here.
  virtual void BeforeKeyTest() = 0;
  virtual void AfterKeyTest(bool found) { (void)found; }
  // ReadKeyCode found the buffer empty: return only once a key is buffered.
  virtual void WaitForKey() = 0;
  virtual void AfterKeyRead(uint8_t code) { (void)code; }
  virtual void BeforePointerRead() = 0;
  virtual void AfterPointerRead(const MouseState& state) { (void)state; }

  virtual uint32_t ClockTicks() = 0;
  virtual bool RetraceBit() = 0;
};

void InstallBackend(Backend* backend);  // not owned; nullptr uninstalls
Backend* InstalledBackend();

// Thrown from a waiting call to end the program at once (window closed, run over).
// `main` catches it, closes graphics and exits with `code`.
struct ProgramExit {
  int code = 0;
};
