/*
 * Passes a press on to the mouse driver unless it is the click that focused the window.
 */
#include "platform/host/pointer_feed.h"

bool PointerFeed::Press(MouseDriver& driver, uint16_t bit, int64_t now_ns) {
  const bool focus_click = focus_click_possible_ && now_ns - focus_ns_ < kFocusClickNs;
  focus_click_possible_ = false;
  if (focus_click) return false;
  driver.HostButtonDown(bit);
  if (!watched_) driver.HostForgetPresses();
  return true;
}
