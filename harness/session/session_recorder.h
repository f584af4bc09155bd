#pragma once
// Records a session: sits between the program and its backend, notes what each input call
// returned and where, and writes checkpoints of the state at the start of every run, every
// 1000 frames and at the end. It watches what the program read, not what the person did, so
// the same file replays exactly whatever the timing was.

#include <cstdint>
#include <optional>
#include <string>

#include "harness/session/elapsed_ticks.h"
#include "harness/session/session_file.h"
#include "platform/backend.h"
#include "platform/output_file.h"
#include "sim/run_observer.h"

class SessionRecorder : public ForwardingBackend, public RunObserver {
 public:
  // `digest_every_call`: take the state's digest at the start of every input call, so that
  // an end at any moment (a window closed) has its checkpoint. Headless runs end only where
  // the state still stands as it was at the last call, and need not.
  SessionRecorder(Backend& inner, const Session& header, bool digest_every_call);
  ~SessionRecorder() override;

  // Opens FILE and writes the header; false with Error() set when it cannot. What the file
  // held is replaced only once the first lines go out.
  bool Open(const std::string& path);
  // Keeps the session in memory instead (a page has no files); Snapshot() gives it.
  void OpenInMemory();
  // The session so far, ended where it would end now: what a page offers for download.
  std::string Snapshot() const;
  // Writes the end: `quit` when the program returned, else where the last input call began
  // (or the last frame was shown). Closes the file. False with Error() on a failed write.
  bool Finish();
  const std::string& Error() const { return error_; }

  bool OpenDisplay() override;
  void BeforeKeyTest() override;
  void AfterKeyTest(bool found) override;
  void WaitForKey() override;
  void AfterKeyRead(uint8_t code) override;
  void BeforePointerRead() override;
  void AfterPointerRead(const MouseState& state) override;

  void SetupScreenEntered() override;
  void PopulationCreated(const World& world) override;
  void FrameShown(int64_t frame, const World& world) override;
  void ProgramEnded() override;

 private:
  void CallBegins();
  SessionEnd EndNow() const;
  int64_t Tick();
  void Write(const std::string& text);

  Session header_;
  bool digest_every_call_;
  OutputFile file_;  // whole lines only reach the disk, whenever the process ends
  bool in_memory_ = false;
  std::string memory_;
  std::string path_;
  std::string error_;
  SessionText text_;

  int64_t calls_ = 0;
  int64_t frames_ = 0;
  bool in_run_ = false;
  bool program_ended_ = false;
  std::optional<int64_t> visible_;  // the key test that found the next key to be read
  std::optional<MouseState> last_pointer_;
  ElapsedTicks elapsed_;

  // Where the session would end now: at the start of call `end_.call`, or after a frame.
  SessionEnd end_;
  bool end_digest_taken_ = false;
};
