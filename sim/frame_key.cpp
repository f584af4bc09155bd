/*
 * Maps a key code to an action through one stateless switch; unlisted codes fall to kNothing.
 */
#include "sim/frame_key.h"

#include "platform/keyboard.h"

FrameKey FrameKeyFromCode(uint8_t code) {
  // Case is folded first, so letter labels need only capitals.
  switch (UpperCase(code)) {
    case ' ':
      return FrameKey::kAddStranger;
    case 'A':
      return FrameKey::kToggleAutoMode;
    case 'B':
      return FrameKey::kNextGeneration;
    case keycode::kEsc:
      return FrameKey::kReturnToMenu;
    default:
      return FrameKey::kNothing;
  }
}
