#pragma once
// The host controls (pause, one frame forward, speed) as a pure state machine, and the text
// a window's title shows. They act on the host only: the program never sees them, and the
// same input at the same frames gives the same run at any speed, paused or not.

#include <string>

#include "platform/host/pacing.h"
#include "platform/host/run_status.h"

struct ControlState {
  bool paused = false;
  bool step_pending = false;  // one frame to show, then paused again
  Speed speed = Speed::kNormal;
  std::string note;              // a host feature at work ("recording", "replaying"), or ""
  bool recording_movie = false;  // a GIF of what is shown is being recorded
};

enum class ControlEvent : uint8_t {
  kPause,       // pause, or continue when paused
  kStep,        // one frame forward, then paused (only while frames are running)
  kToggleFast,  // as fast as possible, or back to x1
  kToggleFour,  // x4, or back to x1
  kSpeedNormal,
  kSpeedFour,
  kSpeedFastest,
  kOtherKey,    // a key that is no control, pressed while paused: continues
  kFrameShown,  // the program has shown a frame
};

ControlState NextControlState(ControlState state, ControlEvent event, bool frames_running);

// "evofield" on the setup screen; otherwise the state, and while running also the
// generation and the best fitness: "evofield - running - generation 4 - best 1234", then
// the host's note and "recording GIF" while a movie is recorded.
std::string TitleText(const RunStatus& status, const ControlState& controls);
