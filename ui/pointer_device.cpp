/*
 * Keeps the one pointer object and passes Mouse calls on to the driver. `current` selects who
 * receives the calls, while `fields` points at the Mouse even when the driver did not answer; its
 * fields then stay zero, because Read goes to the inert base.
 */
#include "ui/pointer_device.h"

#include <memory>

#include "platform/mouse_driver.h"

namespace {
PointerDevice inert;
const Mouse* fields = nullptr;
PointerDevice* current = &inert;
std::unique_ptr<Mouse> mouse;  // built once, kept to the end
}  // namespace

Mouse::Mouse() {
  answered_ = MouseReset() == -1;
}

void Mouse::Show() {
  MouseShowCursor();
}
void Mouse::Hide() {
  MouseHideCursor();
}

void Mouse::Read() {
  const MouseState state = MouseReadState();
  X = state.x;
  Y = state.y;
  LeftButton = static_cast<uint8_t>(state.buttons & 1);
  // Buttons value 4 gives 2 here, so test for nonzero, not for 1.
  RightButton = static_cast<uint8_t>((state.buttons & 0xFF) >> 1);
}

void Mouse::SetPosition(int16_t x, int16_t y) {
  MouseSetPosition(x, y);
}
void Mouse::SetXRange(int16_t min, int16_t max) {
  MouseSetXRange(min, max);
}
void Mouse::SetYRange(int16_t min, int16_t max) {
  MouseSetYRange(min, max);
}

void CreatePointer() {
  mouse = std::make_unique<Mouse>();
  fields = mouse.get();
  // Without a driver the object turns into the inert base: no further driver call.
  current = mouse->Answered() ? static_cast<PointerDevice*>(mouse.get()) : &inert;
}

PointerDevice& Pointer() {
  return *current;
}

const Mouse& PointerFields() {
  // The default constructor would reset the driver.
  static const Mouse kZero{Mouse::Unreset{}};
  return fields ? *fields : kZero;
}
