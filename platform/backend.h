#pragma once
// What a platform backend provides. Exactly one backend is installed at a time; the
// services of display.h, keyboard.h, clock.h and mouse_driver.h call into it at every
// point where the outside world may act.

#include <cstdint>
#include <string>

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

  // Host features around the program (recording and replaying sessions).
  // The clock's ticks as ClockTicks would give them now, without counting as a poll.
  virtual uint32_t PeekTicks() { return 0; }
  // A word for the window's title ("recording"); "" for none.
  virtual void SetHostNote(const std::string& note) { (void)note; }
  // Whether the person's keys and pointer reach the program (host controls always work).
  virtual void SetPersonInput(bool on) { (void)on; }
  // Whether a script feeds the program at its input calls: the person's keys and pointer
  // then go nowhere (host controls still work), and a poll that finds nothing new does not
  // sleep until a host event (none would bring the script's next event).
  virtual void SetScriptPlays(bool on) { (void)on; }
  // At an input call answered in front of this backend (a session replayed): the host's
  // own events and signals are handled here, every few milliseconds, however long the
  // calls keep away from the backend's own input calls. May end the program.
  virtual void ServeHost() {}
};

// Passes every call on to another backend; the session recorder and player override the
// calls they watch or answer. A call added to Backend must be passed on here too.
class ForwardingBackend : public Backend {
 public:
  explicit ForwardingBackend(Backend& inner) : inner_(inner) {}
  bool RegisterDriver() override { return inner_.RegisterDriver(); }
  bool OpenDisplay() override { return inner_.OpenDisplay(); }
  void CloseDisplay() override { inner_.CloseDisplay(); }
  void PageShown() override { inner_.PageShown(); }
  bool PictureWanted() override { return inner_.PictureWanted(); }
  void BeforeKeyTest() override { inner_.BeforeKeyTest(); }
  void AfterKeyTest(bool found) override { inner_.AfterKeyTest(found); }
  void WaitForKey() override { inner_.WaitForKey(); }
  void AfterKeyRead(uint8_t code) override { inner_.AfterKeyRead(code); }
  void BeforePointerRead() override { inner_.BeforePointerRead(); }
  void AfterPointerRead(const MouseState& state) override { inner_.AfterPointerRead(state); }
  uint32_t ClockTicks() override { return inner_.ClockTicks(); }
  bool RetraceBit() override { return inner_.RetraceBit(); }
  uint32_t PeekTicks() override { return inner_.PeekTicks(); }
  void SetHostNote(const std::string& note) override { inner_.SetHostNote(note); }
  void SetPersonInput(bool on) override { inner_.SetPersonInput(on); }
  void SetScriptPlays(bool on) override { inner_.SetScriptPlays(on); }
  void ServeHost() override { inner_.ServeHost(); }

 protected:
  Backend& Inner() { return inner_; }

 private:
  Backend& inner_;
};

void InstallBackend(Backend* backend);  // not owned; nullptr uninstalls
Backend* InstalledBackend();

// Thrown from a waiting call to end the program at once (window closed, run over).
// `main` catches it, closes graphics and exits with `code`.
struct ProgramExit {
  int code = 0;
};
