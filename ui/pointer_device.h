#pragma once
// The pointer device: an inert base whose operations do nothing, and the Mouse over the
// mouse driver. If the driver does not answer its reset, the one global pointer object
// becomes the inert base for the rest of the run, so no caller asks whether a mouse exists.

#include <cstdint>

class PointerDevice {
 public:
  virtual ~PointerDevice() = default;
  virtual void Show() {}
  virtual void Hide() {}
  virtual void Read() {}
  virtual void SetPosition(int16_t x, int16_t y) { (void)x, (void)y; }
  virtual void SetXRange(int16_t min, int16_t max) { (void)min, (void)max; }
  virtual void SetYRange(int16_t min, int16_t max) { (void)min, (void)max; }
};

class Mouse : public PointerDevice {
 public:
  int16_t X = 0;  // as of the last Read
  int16_t Y = 0;
  uint8_t LeftButton = 0;   // 1 while the left button is down
  uint8_t RightButton = 0;  // button bits shifted right once: right or middle button down

  // Resets the driver; Answered() tells whether it replied as a present driver does.
  Mouse();
  // A mouse that never reached the driver: fields zero, not answered.
  struct Unreset {};
  explicit Mouse(Unreset) {}
  bool Answered() const { return answered_; }

  void Show() override;
  void Hide() override;
  void Read() override;
  void SetPosition(int16_t x, int16_t y) override;
  void SetXRange(int16_t min, int16_t max) override;
  void SetYRange(int16_t min, int16_t max) override;

 private:
  bool answered_ = false;
};

// Constructs the global pointer object (a Mouse, or the inert base without a driver).
void CreatePointer();
// The global pointer object; the inert base until CreatePointer.
PointerDevice& Pointer();
// Its fields; all zero while no Read has succeeded, and always without a mouse.
const Mouse& PointerFields();
