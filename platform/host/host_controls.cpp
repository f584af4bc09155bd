/*
 * Works out the next pause, step and speed settings from one event, and builds the title line from
 * such settings. The state comes in by value and goes back changed, so nothing is kept here
 * between calls and the caller must store the result. A step spans two events: the first lets the
 * program run, and the next shown frame pauses it again.
 */
#include "platform/host/host_controls.h"

ControlState NextControlState(ControlState state, ControlEvent event, bool frames_running) {
  switch (event) {
    case ControlEvent::kPause:
      state.paused = !state.paused;
      // Pausing in the middle of a step pauses at once and cancels the step, so a later frame
      // changes nothing.
      state.step_pending = false;
      break;
    case ControlEvent::kStep:
      // Without frames there is no frame to step to: the pause stays as it is.
      if (frames_running) {
        state.paused = false;
        state.step_pending = true;
      }
      break;
    case ControlEvent::kToggleFast:
      // From x4 this goes to fastest, and only a second toggle returns to x1.
      state.speed = state.speed == Speed::kFastest ? Speed::kNormal : Speed::kFastest;
      break;
    case ControlEvent::kToggleFour:
      state.speed = state.speed == Speed::kFour ? Speed::kNormal : Speed::kFour;
      break;
    case ControlEvent::kSpeedNormal:
      state.speed = Speed::kNormal;
      break;
    case ControlEvent::kSpeedFour:
      state.speed = Speed::kFour;
      break;
    case ControlEvent::kSpeedFastest:
      state.speed = Speed::kFastest;
      break;
    case ControlEvent::kOtherKey:
      state.paused = false;
      state.step_pending = false;
      break;
    case ControlEvent::kFrameShown:
      if (state.step_pending) {
        state.step_pending = false;
        state.paused = true;
      }
      break;
  }
  return state;
}

std::string TitleText(const RunStatus& status, const ControlState& controls) {
  std::string state;
  // The first match wins: a pause hides the speed, and a speed other than x1 replaces "running".
  if (controls.paused) {
    state = "paused";
  } else if (controls.speed == Speed::kFastest) {
    state = "fast";
  } else if (controls.speed == Speed::kFour) {
    state = "x4";
  } else if (status.state == RunStatus::State::kRunning) {
    state = "running";
  }
  std::string title = "evofield";
  if (!state.empty()) title += " - " + state;
  if (status.state == RunStatus::State::kRunning) {
    title += " - generation " + std::to_string(status.generation);
    title += " - best " + std::to_string(status.best_fitness);
  }
  if (!controls.note.empty()) title += " - " + controls.note;
  if (controls.recording_movie) title += " - recording GIF";
  return title;
}
