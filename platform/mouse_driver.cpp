/*
 * Keeps the pointer's position, limits, buttons and hide count, changed from the host's side and
 * from the program's through the free functions at the end. Buttons are kept twice: held_ follows
 * the host, while latched_ collects presses until the next Read clears it. Each change of position
 * or limits ends in Clamp, so the position stays within the limits.
 */
#include "platform/mouse_driver.h"

#include <algorithm>

#include "platform/backend.h"

namespace {
MouseDriver driver;
}

MouseDriver& TheMouseDriver() {
  return driver;
}

int16_t MouseDriver::Reset() {
  if (!present_) return 0;
  // held_ is not reset, so a button still down shows in the next read.
  hidden_ = 1;
  min_x_ = 0;
  max_x_ = 639;
  min_y_ = 0;
  max_y_ = 349;
  x_ = 320;
  y_ = 175;
  latched_ = 0;
  return -1;
}

void MouseDriver::ShowCursor() {
  // Stops at 0, so extra shows are not saved up: one hide afterwards hides the cursor, and two
  // hides need two shows.
  if (hidden_ > 0) --hidden_;
}

void MouseDriver::HideCursor() {
  ++hidden_;
}

MouseState MouseDriver::Read() {
  MouseState state;
  state.buttons = static_cast<uint16_t>(held_ | latched_);
  state.x = x_;
  state.y = y_;
  latched_ = 0;
  return state;
}

void MouseDriver::SetPosition(int16_t x, int16_t y) {
  x_ = x;
  y_ = y;
  Clamp();
}

void MouseDriver::SetXRange(int16_t min, int16_t max) {
  // std::clamp needs its lower bound not above its upper one, so reversed limits are swapped.
  if (min > max) std::swap(min, max);
  min_x_ = min;
  max_x_ = max;
  Clamp();
}

void MouseDriver::SetYRange(int16_t min, int16_t max) {
  if (min > max) std::swap(min, max);
  min_y_ = min;
  max_y_ = max;
  Clamp();
}

void MouseDriver::HostMoveTo(int x, int y) {
  // Limited before narrowing: 40000 becomes 32767, where a bare cast would wrap it to -25536.
  x_ = static_cast<int16_t>(std::clamp(x, -32768, 32767));
  y_ = static_cast<int16_t>(std::clamp(y, -32768, 32767));
  Clamp();
}

void MouseDriver::HostButtonDown(uint16_t bit) {
  held_ |= bit;
  latched_ |= bit;  // a press and release between two reads still shows once
}

void MouseDriver::HostButtonUp(uint16_t bit) {
  held_ = static_cast<uint16_t>(held_ & ~bit);
}

void MouseDriver::HostSetState(const MouseState& state) {
  HostMoveTo(state.x, state.y);
  held_ = state.buttons;
  latched_ = 0;
}

void MouseDriver::Clamp() {
  x_ = std::clamp(x_, min_x_, max_x_);
  y_ = std::clamp(y_, min_y_, max_y_);
}

int16_t MouseReset() {
  return driver.Reset();
}
void MouseShowCursor() {
  driver.ShowCursor();
}
void MouseHideCursor() {
  driver.HideCursor();
}

MouseState MouseReadState() {
  Backend* backend = InstalledBackend();
  // Runs before the state is taken, so what the backend feeds the driver here is part of this
  // read.
  if (backend != nullptr) backend->BeforePointerRead();
  const MouseState state = driver.Read();
  if (backend != nullptr) backend->AfterPointerRead(state);
  return state;
}

void MouseSetPosition(int16_t x, int16_t y) {
  driver.SetPosition(x, y);
}
void MouseSetXRange(int16_t min, int16_t max) {
  driver.SetXRange(min, max);
}
void MouseSetYRange(int16_t min, int16_t max) {
  driver.SetYRange(min, max);
}
