#pragma once
// Writes a runner script that does what a replayed session did: it watches the replay from
// in front of the session player and turns each code the program read, and each press and
// release of a pointer button, into a script line behind the gate of its phase (`setup`,
// or `at N` for the frame it arrived in). What the script language cannot say is said in
// comments: keys the program dropped between phases, pointer motion without a button (it
// changes nothing the run keeps), and the seed and frame count to run it with.
//
// In the frame loop the frame matters: a script delivers an event only at an idle input
// call (one that follows a call which brought nothing new), one event a call. The converter
// follows the same rule over the session's calls and puts each key behind the gate whose
// block delivers it where the session had it: at the frame's key test, or at the pointer
// read of the frame before. Where no gate can, the line says so.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/status.h"
#include "platform/whole_file.h"
#include "sim/run_observer.h"

class ScriptConverter : public ForwardingBackend, public RunObserver {
 public:
  explicit ScriptConverter(Backend& inner) : ForwardingBackend(inner) {}

  void BeforeKeyTest() override;
  void BeforePointerRead() override;
  void AfterKeyTest(bool found) override;
  void AfterKeyRead(uint8_t code) override;
  void AfterPointerRead(const MouseState& state) override;

  void SetupScreenEntered() override;
  void SetupScreenLeft() override;
  void FrameBegins(int64_t frame) override;
  void FrameShown(int64_t frame, const World& world) override;

  // Writes the script to `path`, whole (platform/whole_file.h): `seed` and `mouse` as the
  // session had them. `summary` gets a line for the user; `abandon` as for WriteWholeFile.
  Status Write(const std::string& path, uint32_t seed, bool mouse, std::string& summary,
               const WholeFileAbandon& abandon = {}) const;
  // The script so far: its notes on what it leaves out, then its lines.
  std::string Text() const;

 private:
  enum class Phase { kBetween, kSetup, kFrames };
  // Where in a frame an event is delivered.
  enum class Slot { kKeyTest, kPointerRead };
  // Idleness of the frame loop's calls, as the script player judges it.
  struct FrameCalls {
    bool key_test_idle = false;
    bool pointer_read_idle = false;
  };
  struct Context {
    Phase phase = Phase::kBetween;
    int64_t setup = 0;  // which setup screen, from 1
    int64_t frame = 0;  // the frame that began last
  };
  std::string Notes() const;
  // Appends `line` behind its gate; returns its index in lines_.
  size_t Emit(const Context& at, const std::string& line);

  // The gate frame for a key first found at this frame's key test, and whether it lands
  // exactly there.
  std::pair<int64_t, bool> KeyGate() const;
  void Delivered(int64_t frame, Slot slot, bool key_or_release);

  Context now_;
  std::optional<Context> visible_;  // where the next key to be read was first found
  std::pair<int64_t, bool> visible_gate_{0, true};
  bool brought_nothing_ = true;  // the script player's idea of the last call
  bool call_idle_ = true;
  FrameCalls this_frame_, last_frame_;
  // The last event delivered in the frame loop, as the script would deliver it.
  int64_t delivered_frame_ = -1;
  Slot delivered_slot_ = Slot::kKeyTest;
  bool delivered_taken_at_once_ = false;  // a key (read in its frame) or a release
  int64_t inexact_ = 0;
  std::vector<std::string> lines_;
  Context gate_;  // the gate of the last line written
  bool gated_ = false;
  int64_t events_ = 0;
  int64_t dropped_keys_ = 0;
  int64_t moves_ = 0;
  int64_t frames_ = 0;

  uint16_t buttons_ = 0;  // as the last pointer read gave them
  // A press seen by one read, written as a click until the next read shows it held.
  std::optional<MouseState> press_;
  size_t press_line_ = 0;
  std::optional<MouseState> last_;
};
