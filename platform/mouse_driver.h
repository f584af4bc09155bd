#pragma once
// The mouse driver interface (functions 0, 1, 2, 3, 4, 7, 8), emulated over the host
// pointer. Positions are page pixels.

#include <cstdint>

struct MouseState {
  uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  int16_t x = 0;
  int16_t y = 0;
};

inline constexpr uint16_t kLeftButtonBit = 1, kRightButtonBit = 2, kMiddleButtonBit = 4;

int16_t MouseReset();                           // function 0: -1 when a driver is present
void MouseShowCursor();                         // function 1
void MouseHideCursor();                         // function 2
MouseState MouseReadState();                    // function 3
void MouseSetPosition(int16_t x, int16_t y);    // function 4
void MouseSetXRange(int16_t min, int16_t max);  // function 7
void MouseSetYRange(int16_t min, int16_t max);  // function 8

// The driver's own state, fed by a backend from the host pointer.
class MouseDriver {
 public:
  void SetPresent(bool present) { present_ = present; }
  bool Present() const { return present_; }

  // Driver side.
  int16_t Reset();
  void ShowCursor();
  void HideCursor();
  MouseState Read();  // held buttons plus any press latched since the last read
  void SetPosition(int16_t x, int16_t y);
  void SetXRange(int16_t min, int16_t max);
  void SetYRange(int16_t min, int16_t max);

  // Host side.
  void HostMoveTo(int x, int y);  // clamped to the limits
  void HostButtonDown(uint16_t bit);
  void HostButtonUp(uint16_t bit);
  void HostAllButtonsUp() { held_ = 0; }
  // Presses latched since the last read are forgotten; held buttons stay held.
  void HostForgetPresses() { latched_ = 0; }
  // The next read gives exactly this position (clamped to the limits) and these buttons:
  // nothing latched before counts. For replaying what a read gave.
  void HostSetState(const MouseState& state);

  bool CursorVisible() const { return present_ && hidden_ <= 0; }
  int16_t X() const { return x_; }
  int16_t Y() const { return y_; }
  uint16_t HeldButtons() const { return held_; }
  int16_t MinX() const { return min_x_; }
  int16_t MaxX() const { return max_x_; }
  int16_t MinY() const { return min_y_; }
  int16_t MaxY() const { return max_y_; }

 private:
  void Clamp();
  bool present_ = true;
  int hidden_ = 1;  // reset hides; show decrements, hide increments; visible at 0
  int16_t x_ = 320, y_ = 175;
  int16_t min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 349;
  uint16_t held_ = 0;
  uint16_t latched_ = 0;
};

MouseDriver& TheMouseDriver();
